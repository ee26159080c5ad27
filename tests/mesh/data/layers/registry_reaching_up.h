// A mesh header that reaches up into the format readers: the include check refuses it.
#pragma once
#include "mesh/formats/obj_file.h"
