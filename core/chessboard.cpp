#include "core/chessboard.h"
