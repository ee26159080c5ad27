// A game runtime header, in a subfolder, that reaches up into the game's script interface: the
// include check refuses it.
#pragma once
#include "gameapi/basic_classes.h"
