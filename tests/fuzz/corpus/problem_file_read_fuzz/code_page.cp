5 #2
{
	Description: Zadanie ¹æê³
	FEN: 8/Q7/8/8/8/8/8/2k1K2R
	Answer:  Qa7-f2
}
