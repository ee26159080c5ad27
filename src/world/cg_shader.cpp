// Cg shaders without the Cg runtime.
#include "world/cg_shader.h"

namespace kv {

KV_CLASS_IMPL(TCgParameter, TObject)
KV_CLASS_IMPL(TCgProgram, TObject)
KV_REGISTER_CLASS(TCgShader, TGLShader)

void TCgProgram::SetCodeText(std::string_view text) {
  Code.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    Code.emplace_back(text.substr(start, end - start));
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

TCgParameter* TCgProgram::ParameterNamed(const std::string&) const { return nullptr; }

TCgShader::TCgShader(TComponent* owner)
    : TGLShader(owner), vertexProgram_(std::make_unique<TCgProgram>()), fragmentProgram_(std::make_unique<TCgProgram>()) {}

TCgShader::~TCgShader() = default;

}  // namespace kv
