// The side towards which a closed primitive's normals point.
#pragma once

namespace kv {

enum TNormalDirection : unsigned char { ndInside, ndOutside };

}  // namespace kv
