// A maths header that reaches up into the scene: the layer check must refuse it.
#pragma once
#include "core/math/vector_types.h"
#include "platform/assertion.h"
#include "core/scene/camera.h"
