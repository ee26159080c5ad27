// TCgShader: a shader made of a Cg vertex program and a Cg fragment program. The Cg runtime does
// not exist on this platform, so the shader is never supported: a material that names one is drawn
// without it, and its programs are never compiled nor their apply events called.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/material/shader.h"

namespace kv {

class TCgProgram;

// A program parameter (none can be looked up without the runtime).
class TCgParameter : public TObject {
  KV_CLASS(TCgParameter)
};

// One Cg program of a shader: its source lines and its switch.
class TCgProgram : public TObject {
  KV_CLASS(TCgProgram)
public:
  std::vector<std::string> Code;  // the source, one line an entry
  bool Enabled = true;
  // Called each time the program is applied, with the program and the applying object.
  std::function<void(TCgProgram* program, TObject* sender)> OnApply;

  // Sets the source from text, split at line ends.
  void SetCodeText(std::string_view text);
  // The parameter of exactly that name: none without the Cg runtime.
  TCgParameter* ParameterNamed(const std::string& name) const;
};

class TCgShader : public TGLShader {
  KV_CLASS(TCgShader)
public:
  explicit TCgShader(TComponent* owner = nullptr);
  ~TCgShader() override;

  TCgProgram* VertexProgram() const { return vertexProgram_.get(); }
  TCgProgram* FragmentProgram() const { return fragmentProgram_.get(); }
  // Stored as the programs' apply events.
  void SetOnApplyVP(std::function<void(TCgProgram*, TObject*)> event) { vertexProgram_->OnApply = std::move(event); }
  void SetOnApplyFP(std::function<void(TCgProgram*, TObject*)> event) { fragmentProgram_->OnApply = std::move(event); }

  // False: there is no Cg runtime on this system.
  bool IsSupported() const override { return false; }

protected:
  // Never reached: a library material never keeps an unsupported shader.
  void DoBeginUse(TRenderContextInfo&, TObject*) override {}
  bool DoEndUse(TRenderContextInfo&) override { return false; }

private:
  std::unique_ptr<TCgProgram> vertexProgram_, fragmentProgram_;
};

}  // namespace kv
