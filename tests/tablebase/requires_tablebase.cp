UTF-8

1 #2 RequiresSyzygy
{
	Description: the tablebase knows the distance
	FEN: 8/Q7/8/8/8/8/8/2k1K2R
	Answer:  Qa7-f2
}

2 #2 RequiresSyzygy
{
	Description: the tablebase knows no distance
	FEN: 1k6/8/K1R5/2p5/8/8/8/8
	Answer:  Rc6:c5
}
