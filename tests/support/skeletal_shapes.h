// Skeletal model files of the shapes that once cost the readers more than their size, for tests
// and benchmarks: chains of parent bones, thousands of flat joints or meshes, vertices that share
// their weights or name many bones, a material per triangle, animations of empty frames, a
// triangle named again and again, and plain files beside them.
#pragma once
#include <string>
#include <vector>

#include "support/ghoul2_test_writer.h"
#include "support/ms3d_test_writer.h"

namespace kv::test::shapes {

// ---- MD5

inline std::string MD5Head(int joints, int meshes) {
  return "MD5Version 10\ncommandline \"\"\nnumJoints " + std::to_string(joints) + "\nnumMeshes " + std::to_string(meshes) + "\n";
}

inline std::string MD5Joints(int n, bool chain) {
  std::string text = "joints {\n";
  for (int i = 0; i < n; ++i)
    text += "\t\"j" + std::to_string(i) + "\"\t" + std::to_string(chain ? i - 1 : -1) + " ( 0 " + std::to_string(i % 7) + " 0 ) ( 0 0 0 )\n";
  return text + "}\n";
}

// A mesh of `triangles` separate triangles, each vertex of `weights` weights on joint 0 of its own
// (or, shared, every vertex of the same first `weights` weights).
inline std::string MD5Mesh(int triangles, int weights, bool shared) {
  const int vertices = 3 * triangles, weightLines = shared ? weights : vertices * weights;
  std::string text = "mesh {\n\tshader \"skin\"\n\tnumverts " + std::to_string(vertices) + "\n";
  for (int v = 0; v < vertices; ++v)
    text += "\tvert " + std::to_string(v) + " ( 0.5 0.25 ) " + std::to_string(shared ? 0 : v * weights) + " " + std::to_string(weights) + "\n";
  text += "\tnumtris " + std::to_string(triangles) + "\n";
  for (int t = 0; t < triangles; ++t)
    text += "\ttri " + std::to_string(t) + " " + std::to_string(3 * t) + " " + std::to_string(3 * t + 1) + " " + std::to_string(3 * t + 2) + "\n";
  text += "\tnumweights " + std::to_string(weightLines) + "\n";
  for (int w = 0; w < weightLines; ++w)
    text += "\tweight " + std::to_string(w) + " 0 " + std::to_string(1.0 / weights) + " ( " + std::to_string(w % 5) + " 1.5 0 )\n";
  return text + "}\n";
}

inline std::string MD5Plain(int triangles) { return MD5Head(1, 1) + MD5Joints(1, false) + MD5Mesh(triangles, 1, false); }
inline std::string MD5JointChain(int joints) { return MD5Head(joints, 1) + MD5Joints(joints, true) + MD5Mesh(1, 1, false); }
inline std::string MD5FlatJoints(int joints) { return MD5Head(joints, 1) + MD5Joints(joints, false) + MD5Mesh(1, 1, false); }
inline std::string MD5Meshes(int meshes) {
  std::string text = MD5Head(1, meshes) + MD5Joints(1, false);
  for (int m = 0; m < meshes; ++m) text += "mesh {\n\tnumverts 0\n\tnumtris 0\n\tnumweights 0\n}\n";
  return text;
}
// An animation of `joints` joints without hierarchy and `frames` frames that list none of them
// (each frame two lines), for a mesh of at least as many joints.
inline std::string MD5EmptyFrames(int joints, int frames) {
  std::string text = "MD5Version 10\ncommandline \"\"\nnumFrames " + std::to_string(frames) + "\nnumJoints " +
                     std::to_string(joints) + "\nframeRate 24\nnumAnimatedComponents 0\n";
  for (int f = 0; f < frames; ++f) text += "frame " + std::to_string(f) + " {\n}\n";
  return text;
}
// Every vertex of one triangle per three weights takes all the weights.
inline std::string MD5SharedWeights(int weights) { return MD5Head(1, 1) + MD5Joints(1, false) + MD5Mesh(weights / 3, weights, true); }

// ---- SMD

inline std::string SMD(const std::string& nodes, const std::string& triangles) {
  return "version 1\nnodes\n" + nodes + "end\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\n" + triangles + "end\n";
}

inline std::string SMDTriangle(const std::string& material, int t, const std::string& links = "") {
  std::string text = material + "\n";
  for (const char* corner : {" 0 0 0 0 1 0 0", " 1 0 0 0 1 1 0", " 0 1 0 0 1 0 1"}) text += "0 " + std::to_string(t) + corner + links + "\n";
  return text;
}

inline std::string SMDPlain(int triangles) {
  std::string text;
  for (int t = 0; t < triangles; ++t) text += SMDTriangle("skin", t);
  return SMD("0 \"root\" -1\n", text);
}
inline std::string SMDNodeChain(int nodes) {
  std::string text;
  for (int i = 0; i < nodes; ++i) text += std::to_string(i) + " \"b" + std::to_string(i) + "\" " + std::to_string(i - 1) + "\n";
  return SMD(text, SMDTriangle("skin", 0));
}
inline std::string SMDMaterials(int triangles) {
  std::string text;
  for (int t = 0; t < triangles; ++t) text += SMDTriangle("m" + std::to_string(t), 0);
  return SMD("0 \"root\" -1\n", text);
}
// One triangle whose corners name `links` bone links each, beside links / 4 plain triangles.
inline std::string SMDBoneSlots(int links) {
  std::string list = " " + std::to_string(links);
  for (int i = 0; i < links; ++i) list += " 0 0.5";
  std::string text = SMDTriangle("skin", 0, list);
  for (int t = 1; t <= links / 4; ++t) text += SMDTriangle("skin", t);
  return SMD("0 \"root\" -1\n", text);
}

// ---- MS3D and Ghoul2

// An MS3D file of one vertex and `joints` joints, each the child of the one before or all roots.
inline std::string MS3DJoints(int joints, bool chain) {
  test::TMS3DTestModel model;
  model.Vertices.push_back({});
  for (int j = 0; j < joints; ++j)
    model.Joints.push_back({"j" + std::to_string(j), chain && j > 0 ? "j" + std::to_string(j - 1) : "", {}, {0, 1, 0}, {}, {}});
  return test::WriteMS3D(model);
}

// An MS3D file of one triangle named `groups` x 65,535 times, by groups of as many entries as an
// MS3D group holds.
inline std::string MS3DRepeatedTriangle(int groups) {
  test::TMS3DTestModel model;
  model.Vertices.resize(3);
  model.Triangles.push_back({{0, 1, 2}, {}, {}, {}});
  for (int g = 0; g < groups; ++g) model.Groups.push_back({"g" + std::to_string(g), std::vector<uint16_t>(65535, 0), -1});
  return test::WriteMS3D(model);
}

// A Ghoul2 GLA skeleton of `bones` bones and no frames, each the child of the one before or all roots.
inline std::string GLABones(int bones, bool chain) {
  std::vector<test::TGLATestBone> list;
  for (int b = 0; b < bones; ++b) list.push_back({"b" + std::to_string(b), chain ? b - 1 : -1});
  return test::WriteGLA(list, {}, {});
}

}  // namespace kv::test::shapes
