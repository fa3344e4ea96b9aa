// Forced into the files that include QPDF when clang builds in C++20 mode: QPDF's
// JSON.hh does not compile there (a vector of its own still incomplete class),
// and these files never use it, so it is declared only.
#pragma once
#define JSON_HH
class JSON;
