// Syntax colouring of the script language (a Pascal dialect) for text views: one style letter per
// byte of the text, in the letters of a view's style table.
#pragma once
#include <string>
#include <string_view>

namespace kv {

// The styles a Pascal text is coloured with; the values are the letters a style buffer holds.
enum TPascalStyle : char {
  psPlain = 'A',    // identifiers, numbers, symbols, blanks
  psComment = 'B',  // { ... }, (* ... *), // to the line's end; compiler directives too
  psString = 'C',   // '...' (a doubled quote stays inside) and character codes #13, #$0D
  psKeyword = 'D',  // reserved words, in any letter case
};

// One style letter for each byte of `text` (UTF-8 or single-byte: only ASCII delimits anything).
// An unclosed comment or string runs to the end of the text or of its line, as the compiler sees it.
std::string PascalStyles(std::string_view text);

}  // namespace kv
