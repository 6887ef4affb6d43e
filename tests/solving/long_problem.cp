UTF-8

18 #6
{
	Description: mate in 6, minutes on one thread
	FEN: 3Q4/r1pP4/n3p3/BNprpbR1/4kbN1/1P3pP1/1nR2p2/5B1K
	Answer:  Qd8-f8
}

