UTF-8

1 #2
//#TAGS
//#castling
{
	Description: Source: P1234567, castling ABC
	FEN: 8/Q7/8/8/8/8/8/2k1K2R
}

2 #3
{
	Description: lower case abc, Łódź
	FEN: 1k6/8/K1R5/2p5/8/8/8/8
}

3 #2
{
	Description: twin of the first
	FEN: 8/Q7/8/8/8/8/8/2k1K2R
}

5 #4
{
	Description: rook one file aside
	FEN: 8/Q7/8/8/8/8/8/2k1K1R1
}

7 #1
{
	Description: queen mate
	FEN: k7/8/1K6/8/8/8/8/7Q
}
