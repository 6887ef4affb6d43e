UTF-8

//!default #3 AllSolutions

1 #3 NoMirror AllSolutions StopOnDual THREADS 8^2 Requires KQ SCHEDULERLEVELS 4 GLOBREGMB 512 SH_AREKINGSNEAR ( a1,b2 ) SH_KEYSQUARE OFF
//#TAGS
//#mój ulubiony
//#sea snake
//!VARIANTS
//!{Main variant} Qd1-d8 Ka8-a7[jedyny ruch] Qd8-d4
//!{Wariant boczny} 0-0 Ka8-b8
//!ENDVARIANTS
//@SortIndications: ~Ke1>e2; 1.Qd1-d8; 1.Qd1:d5+; 2.Qd8-d4++; 3.e7:f8N
{
	Description: Zadanie z gwiazdką: zażółć gęślą jaźń
	FEN: k7/4P3/8/8/8/8/8/3QK2R
	Answer:  Qd1-d8,  e7-e8Q,  0-0
}

2 s#2
{
	FEN: 7k/8/8/8/8/8/5Q2/K7
}

3 
{
	Description: Партія: гравець проти програми
	FEN: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR
   Moves:     e2-e4 e7-e5 Ng1-f3 Nb8-c6 Bf1-c4 Ng8-f6 0-0 Nf6:e4
}

4 #2 { Desc: pieces listed
 White: Ke1, Qd1, e2 Black: Ka8, a7 EXPECTEDSORTWHITEMOVESONLY: Qd1-d8 Qd1-d5 }
