#include "fakes/fakes.h"

// The fakes live in the header; this unit gives the library its object file.
