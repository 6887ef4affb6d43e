// Leaf mate tests: mate in one, checking mate in two, mate in two with the register.
#pragma once
