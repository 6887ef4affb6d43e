UTF-8

1 #2
{
	Description: two White kings
	W: Ke1, Ke2, Qa7 B: Kc1
}
