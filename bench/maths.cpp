// Hot maths kernels side by side with the same work through GLM: point transforms over 10^6
// points, matrix products, quaternion slerp and normalisation. Pairs are named Kv*/Glm*.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "core/math/quaternion.h"

namespace {

using namespace kv;

constexpr int kPoints = 1000000;
constexpr int kSmall = 1024;

std::vector<float> RandomFloats(size_t n, unsigned seed, float lo = -10, float hi = 10) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(lo, hi);
  std::vector<float> v(n);
  for (float& f : v) f = d(rng);
  return v;
}

// One transform stored as 16 floats; GLM's columns are our rows, so both see the same numbers.
TMatrix SampleMatrix() {
  return MatrixMultiply(MatrixMultiply(CreateScaleMatrixAffine({1.5f, 2, 0.5f}), CreateRotationMatrixAffine({1, 2, 3}, 0.7f)),
                        CreateTranslationMatrixAffine({4, -5, 6}));
}
glm::mat4 ToGlm(const TMatrix& m) {
  glm::mat4 g;
  std::memcpy(static_cast<void*>(&g), &m, sizeof m);
  return g;
}

template <typename T>
std::vector<T> RandomItems(size_t n, unsigned seed) {
  const std::vector<float> f = RandomFloats(n * sizeof(T) / sizeof(float), seed);
  std::vector<T> items(n);
  std::memcpy(static_cast<void*>(items.data()), f.data(), n * sizeof(T));
  return items;
}

// The large arrays: one source and one destination block of 4 x 10^6 random floats, allocated
// once and shared by both sides of each pair, so memory placement weighs the same on both.
// (Both libraries' vector types are plain floats, so the blocks hold either.)
float* SharedBlock(int which) {
  static const std::vector<float> random = RandomFloats(4 * kPoints, 1);
  static float* blocks[2] = {static_cast<float*>(std::malloc(random.size() * sizeof(float))),
                             static_cast<float*>(std::malloc(random.size() * sizeof(float)))};
  static const bool filled = (std::memcpy(blocks[0], random.data(), random.size() * sizeof(float)),
                              std::memcpy(blocks[1], random.data(), random.size() * sizeof(float)), true);
  (void)filled;
  return blocks[which];
}
template <typename T>
T* Source() { return reinterpret_cast<T*>(SharedBlock(0)); }
template <typename T>
T* Destination() { return reinterpret_cast<T*>(SharedBlock(1)); }

// Runs `kernel` (a pass over n items writing to `output`) once per iteration and counts items
// per second; the output is marked as read so the stores stay.
template <typename Kernel>
void RunPasses(benchmark::State& state, int n, void* output, Kernel kernel) {
  for (auto _ : state) {
    kernel();
    benchmark::DoNotOptimize(output);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void KvTransformVectors(benchmark::State& state) {
  const TVector4f* src = Source<TVector4f>();
  TVector4f* dst = Destination<TVector4f>();
  const TMatrix m = SampleMatrix();
  RunPasses(state, kPoints, dst, [&] {
    for (int i = 0; i < kPoints; ++i) dst[i] = VectorTransform(src[i], m);
  });
}
void GlmTransformVectors(benchmark::State& state) {
  const glm::vec4* src = Source<glm::vec4>();
  glm::vec4* dst = Destination<glm::vec4>();
  const glm::mat4 m = ToGlm(SampleMatrix());
  RunPasses(state, kPoints, dst, [&] {
    for (int i = 0; i < kPoints; ++i) dst[i] = m * src[i];
  });
}

void KvTransformPoints(benchmark::State& state) {
  const TAffineVector3f* src = Source<TAffineVector3f>();
  TAffineVector3f* dst = Destination<TAffineVector3f>();
  const TMatrix m = SampleMatrix();
  RunPasses(state, kPoints, dst, [&] {
    for (int i = 0; i < kPoints; ++i) dst[i] = VectorTransformAffine(src[i], m);
  });
}
void GlmTransformPoints(benchmark::State& state) {
  const glm::vec3* src = Source<glm::vec3>();
  glm::vec3* dst = Destination<glm::vec3>();
  const glm::mat4 m = ToGlm(SampleMatrix());
  RunPasses(state, kPoints, dst, [&] {
    for (int i = 0; i < kPoints; ++i) dst[i] = glm::vec3(m * glm::vec4(src[i], 1.0f));
  });
}

void KvMatrixMultiply(benchmark::State& state) {
  const auto a = RandomItems<TMatrix>(kSmall, 3), b = RandomItems<TMatrix>(kSmall, 4);
  std::vector<TMatrix> r(kSmall);
  RunPasses(state, kSmall, r.data(), [&] {
    for (int i = 0; i < kSmall; ++i) MatrixMultiplyInto(a[i], b[i], r[i]);
  });
}
void GlmMatrixMultiply(benchmark::State& state) {
  const auto a = RandomItems<glm::mat4>(kSmall, 3), b = RandomItems<glm::mat4>(kSmall, 4);
  std::vector<glm::mat4> r(kSmall);
  // Our a x b (a first) is GLM's b * a with the same stored floats.
  RunPasses(state, kSmall, r.data(), [&] {
    for (int i = 0; i < kSmall; ++i) r[i] = b[i] * a[i];
  });
}

// Unit quaternions with a spread of angles between the pairs, and interpolation parameters.
std::vector<TQuaternion4f> RandomRotations(unsigned seed) {
  const std::vector<float> f = RandomFloats(kSmall * 4, seed, -180, 180);
  std::vector<TQuaternion4f> q(kSmall);
  for (int i = 0; i < kSmall; ++i) q[i] = AxisAngleToQuaternion({f[4 * i], f[4 * i + 1], f[4 * i + 2]}, f[4 * i + 3]);
  return q;
}
std::vector<glm::quat> ToGlm(const std::vector<TQuaternion4f>& q) {
  std::vector<glm::quat> g(q.size());
  for (size_t i = 0; i < q.size(); ++i) g[i] = glm::quat(q[i].w, q[i].x, q[i].y, q[i].z);
  return g;
}

void KvSlerp(benchmark::State& state) {
  const auto a = RandomRotations(5), b = RandomRotations(6);
  const auto t = RandomFloats(kSmall, 7, 0, 1);
  std::vector<TQuaternion4f> r(kSmall);
  RunPasses(state, kSmall, r.data(), [&] {
    for (int i = 0; i < kSmall; ++i) r[i] = QuaternionInterpolateSpherical(a[i], b[i], t[i]);
  });
}
void GlmSlerp(benchmark::State& state) {
  const auto a = ToGlm(RandomRotations(5)), b = ToGlm(RandomRotations(6));
  const auto t = RandomFloats(kSmall, 7, 0, 1);
  std::vector<glm::quat> r(kSmall);
  RunPasses(state, kSmall, r.data(), [&] {
    for (int i = 0; i < kSmall; ++i) r[i] = glm::slerp(a[i], b[i], t[i]);
  });
}

// Normalises the source block's points into the destination block (the array routine works
// in place, so each pass first copies; the copy is timed on both sides alike).
void KvNormalize(benchmark::State& state) {
  const TAffineVector3f* src = Source<TAffineVector3f>();
  TAffineVector3f* dst = Destination<TAffineVector3f>();
  RunPasses(state, kPoints, dst, [&] {
    std::copy(src, src + kPoints, dst);
    AffineArrayNormalizeInPlace(dst, kPoints);
  });
}
void GlmNormalize(benchmark::State& state) {
  const glm::vec3* src = Source<glm::vec3>();
  glm::vec3* dst = Destination<glm::vec3>();
  RunPasses(state, kPoints, dst, [&] {
    std::copy(src, src + kPoints, dst);
    for (int i = 0; i < kPoints; ++i) dst[i] = glm::normalize(dst[i]);
  });
}

// The machine is shared: the fastest repetition is the figure least disturbed by other work.
double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(KvTransformVectors)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Min);
BENCHMARK(GlmTransformVectors)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Min);
BENCHMARK(KvTransformPoints)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Min);
BENCHMARK(GlmTransformPoints)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Min);
BENCHMARK(KvMatrixMultiply)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Min);
BENCHMARK(GlmMatrixMultiply)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Min);
BENCHMARK(KvSlerp)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Min);
BENCHMARK(GlmSlerp)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Min);
BENCHMARK(KvNormalize)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Min);
BENCHMARK(GlmNormalize)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", Min);

}  // namespace
