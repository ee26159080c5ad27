// Small skeletal models as text files for tests: an MD5 mesh of two joints with an animation, and
// an SMD model of two bones with an animation file.
#pragma once

namespace kv::test {

// Two joints: "root" at the origin and "arm" 10 along x. Vertex 2 hangs 5 above the arm (file y,
// which the reader stores as z).
inline constexpr const char* kMD5TwoJointMesh = R"(MD5Version 10
commandline "test"

numJoints 2
numMeshes 1

joints {
	"root"	-1 ( 0 0 0 ) ( 0 0 0 )		// origin
	"arm"	0 ( 10 0 0 ) ( 0 0 0 )		// root
}

mesh {
	shader "skin"
	numverts 3
	vert 0 ( 0 0 ) 0 1
	vert 1 ( 1 0.25 ) 1 1
	vert 2 ( 0 1 ) 2 1
	numtris 1
	tri 0 0 1 2
	numweights 3
	weight 0 0 1 ( 0 0 0 )
	weight 1 1 1 ( 0 0 0 )
	weight 2 1 1 ( 0 5 0 )
}
)";

// Root animated in position and rotation (flags 63), the arm in position x (flag 1). Frame 1 turns
// the root half way round its file z axis (our y); frame 2 moves it to file (1, 2, 3).
inline constexpr const char* kMD5TwoJointWalk = R"(MD5Version 10
commandline ""
numFrames 3
numJoints 2
frameRate 24
numAnimatedComponents 7

hierarchy {
	"root"	-1 63 0
	"arm"	0 1 6
}

bounds {
	( -1 -1 -1 ) ( 1 1 1 )
}

baseframe {
	( 0 0 0 ) ( 0 0 0 )
	( 10 0 0 ) ( 0 0 0 )
}

frame 0 {
	0 0 0 0 0 0
	10
}

FRAME 1 {
	0 0 0 0 0 1
	10
}

frame 2 {
	1 2 3 0 0 0
	4
}
)";

// Two bones; three triangles on two materials (the third back on the first), vertex lines with
// and without weights. Corner (1 0 0) of the first two triangles is one vertex.
inline constexpr const char* kSMDTwoBoneModel = R"(version 1

nodes
  0 "root" -1
  1 "upper arm"  0
end
skeleton
time 0
  0 0.0 0.0 0.0 0.0 0.0 0.0
  1 0.0 1.0 0.0 0.0 0.0 1.5
end
triangles
skin.bmp
0  0 0 0  0 0 1  0 0
0  1 0 0  0 0 1  1 0
1  1 1 0  0 0 1  1 1 1 1 1.0
skin.bmp
0  1 0 0  0 0 1  1 0
0  2 0 0  0 0 1  0.5 0
1  2 1 0  0 0 1  0 0 2 0 0.25 1 0.75
NULL.BMP
0  0 0 0  0 0 1  0 0
0  1 0 0  0 0 1  1 0
0  0 1 0  0 0 1  0 1
skin.bmp
0  0 0 0  0 0 1  0 0
0  1 0 0  0 0 1  1 0
0  0 1 0  0 0 1  0 1
end
)";

// Bones 0 and 2 named; bone 1 left out.
inline constexpr const char* kSMDTwoBoneWalk = R"(version 1
nodes
  0 "root" -1
  1 "upper arm" 0
end
skeleton
time 0
  0 1 2 3 0 0 0
time 1
  1 4 5 6 0.5 0 0
end
)";

}  // namespace kv::test
