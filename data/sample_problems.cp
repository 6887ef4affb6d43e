UTF-8


1 #2
//#TAGS
//#castling
{
	Description: Suite P001: castling example 1, mate in 2
	FEN: 8/Q7/8/8/8/8/8/2k1K2R
	Answer:  Qa7-f2
}

2 #3
//#TAGS
//#castling
{
	Description: Suite P002: castling example 3, mate in 3
	FEN: 5Q2/8/2P1pP2/4k3/4P3/8/4N3/R3K2R
	Answer:  Qf8-e7
}

3 #3
//#TAGS
//#castling
{
	Description: Suite P004: castling example 5, mate in 3
	FEN: 8/8/pQ6/p1P5/P1p5/5p2/2k2P2/R3K3
	Answer:  Qb6-f6
}

4 #3
//#TAGS
//#castling
{
	Description: Suite P005: castling example 7, mate in 3
	FEN: 4Q3/8/8/3pP3/3p1BN1/4p2P/6k1/4K2R
	Answer:  Qe8-c6
}

5 #4
//#TAGS
//#castling
{
	Description: Suite P006: castling example 8, mate in 4
	FEN: 3b4/8/8/8/1p1P1p1p/5P1p/8/RRBNK1k1
	Answer:  Rb1-b2
}

6 #4
//#TAGS
//#castling
{
	Description: Suite P007: castling example 9, mate in 4
	FEN: 2n1k2r/R2R2p1/2P1K2p/8/8/8/8/8
	Answer:  Rd7-d8
}

7 #3
//#TAGS
//#castling
{
	Description: Suite P008: castling example 10, mate in 3
	FEN: 8/2Pp4/8/N1P5/4p3/P1k5/8/R3K3
	Answer:  0-0-0
}

8 #4
//#TAGS
//#castling
{
	Description: Suite P009: castling example 13, mate in 4
	FEN: r3k3/2Qp3R/1p6/1b2K3/4p3/8/5p2/8
	Answer:  Ke5-d4
}

9 #3
//#TAGS
//#castling
{
	Description: Suite P011: castling example 15, mate in 3
	FEN: 1b3q1n/2pb2r1/4P3/r3pp2/3PP2p/P1NkPNP1/Q2B4/R3K2R
	Answer:  d4-d5
}

10 #4
//#TAGS
//#castling
{
	Description: Suite P012: castling example 17, mate in 4
	FEN: 5k2/7R/8/Pn6/8/8/8/R3K3
	Answer:  0-0-0
}

11 #2
{
	Description: Suite P013: en passant example 1, mate in 2
	FEN: 5r2/2P1p3/1K1k2N1/1bN1p1p1/2P1P1pB/6PB/5P2/5r1R
	Answer:  f2-f4
}

12 #2 AllSolutions
{
	Description: Suite P016: battle-play example 6, mate in 2
	FEN: k3N3/P7/K6p/8/8/8/8/8
	Answer:  Ka6-b6,  Ne8-c7
}

13 #2
{
	Description: Suite P017: battle-play example 10, mate in 2
	FEN: k7/P1p5/1K6/8/N7/8/8/8
	Answer:  Kb6-a6
}

14 #2
{
	Description: Suite P018: battle-play example 11, mate in 2
	FEN: 1k6/8/K1R5/2p5/8/8/8/8
	Answer:  Rc6:c5
}

15 #2
{
	Description: Suite P019: battle-play example 12, mate in 2
	FEN: 1k6/8/K1R5/2n5/8/8/8/8
	Answer:  Rc6:c5
}

16 #3
{
	Description: Suite P020: battle-play example 14, mate in 3
	FEN: k3n3/P7/K1p1N3/8/8/2p5/1P6/8
	Answer:  b2:c3
}

17 #2
//#TAGS
//#underpromotion to Rook
{
	Description: Suite P021: regression example 1, mate in 2
	FEN: 8/5P1k/5K2/8/8/8/8/8
	Answer:  f7-f8R
}

18 #6
//!VARIANTS
//!{Main variant} Qd8-f8
//!ENDVARIANTS
{
	Description: Known composition with built-in data, mate in 6 (single key)
	FEN: 3Q4/r1pP4/n3p3/BNprpbR1/4kbN1/1P3pP1/1nR2p2/5B1K
	Answer:  Qd8-f8
}
