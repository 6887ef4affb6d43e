UTF-8

1 #2
{
	Description: stored answer is not the key
	FEN: 8/Q7/8/8/8/8/8/2k1K2R
	Answer:  Qa7-a8
}

2 #2 MirrorOnly
{
	Description: mirrored only
	FEN: 1k6/8/K1R5/2p5/8/8/8/8
	Answer:  Rc6:c5
}

