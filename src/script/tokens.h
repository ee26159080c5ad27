// Token kinds of the script language and the token record the tokenizer hands out.
#pragma once
#include <cstdint>
#include <string>

#include "script/messages.h"

namespace kv {

// Token kinds; keyword kinds are named by their word. The order is fixed.
enum TTokenType : uint8_t {
  ttNone, ttStrVal, ttIntVal, ttFloatVal, ttName, ttSWITCH,
  ttVAR, ttCONST, ttTYPE, ttRECORD, ttARRAY, ttDOT, ttDOTDOT, ttOF, ttTRY, ttEXCEPT, ttRAISE,
  ttFINALLY, ttON, ttREAD, ttWRITE, ttPROPERTY, ttPROCEDURE, ttFUNCTION, ttCONSTRUCTOR,
  ttDESTRUCTOR, ttCLASS, ttNIL, ttIS, ttAS, ttINDEX, ttOBJECT, ttVIRTUAL, ttOVERRIDE,
  ttREINTRODUCE, ttINHERITED, ttABSTRACT, ttEXTERNAL, ttFORWARD, ttIN, ttBEGIN, ttEND, ttBREAK,
  ttCONTINUE, ttEXIT, ttIF, ttTHEN, ttELSE, ttWHILE, ttREPEAT, ttUNTIL, ttFOR, ttTO, ttDOWNTO,
  ttDO, ttCASE, ttTRUE, ttFALSE, ttAND, ttOR, ttXOR, ttDIV, ttMOD, ttNOT,
  ttPLUS, ttMINUS, ttTIMES, ttDIVIDE, ttEQ, ttNOTEQ, ttGTR, ttGTREQ, ttLESS, ttLESSEQ, ttSEMI,
  ttCOMMA, ttCOLON, ttASSIGN, ttBLEFT, ttBRIGHT, ttALEFT, ttARIGHT, ttCRIGHT,
  ttDEFAULT, ttUSES, ttPRIVATE, ttPROTECTED, ttPUBLIC, ttPUBLISHED, ttREGISTER, ttPASCAL, ttCDECL,
  ttSTDCALL, ttFASTCALL
};

// One scanned token.
struct TToken {
  TTokenType Kind = ttNone;
  TScriptPos Pos;          // position of its first character
  std::string Text;        // names, keywords, symbols and string literal values
  double FloatValue = 0;   // float literals
  int32_t IntValue = 0;    // integer literals
};

// Readable name of a token kind, for tests and diagnostics ("name", "BEGIN", ":=").
const char* TokenTypeName(TTokenType kind);

}  // namespace kv
