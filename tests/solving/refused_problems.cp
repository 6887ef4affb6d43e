UTF-8

1 s#2
{
	Description: a selfmate
	FEN: 8/Q7/8/8/8/8/8/2k1K2R
}

2 #2
{
	Description: Black in check with White to move
	W: Ke1, Qc7 B: Kc8
}

3 #2
{
	Description: castling mate
	FEN: 8/Q7/8/8/8/8/8/2k1K2R
	Answer:  Qa7-f2
}
