// Image normalisation lives with the Word builder, which owns the encoded
// forms a picture may take; bid-store callers include it from here.
#pragma once

#include "store/word/image.hpp"
