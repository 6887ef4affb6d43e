// oskavell-cli tablebase "<FEN>" [--url <base URL>]: asks the online endgame tablebase about one position.
#pragma once

// Prints the answer (result, distances, the moves with their values) and returns 0; prints "no answer: " and
// the reason and returns 1 when the service gives none; 2 for bad arguments or a FEN that cannot be read.
int RunTablebase(int argc, char** argv);
