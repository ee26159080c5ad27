// One-line descriptions of files, kept in a "DESCRIPT.ION" file in each file's folder: one entry a
// line, the file's name (upper case when written, in double quotes when it holds a space), a space
// and the description in the OEM code page. Names are found ignoring case.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "hostlib/script_string_list.h"

namespace kv {

// The description of `fileName` (a script path); empty when there is no file or entry.
std::string DescRead(std::string_view fileName);
// Sets, replaces or (with an empty `desc`) removes the entry; the description file is written
// atomically and deleted once empty. False when it cannot be written.
bool DescWrite(std::string_view fileName, std::string_view desc);
// The lines of folder `dir`'s description file as stored; empty without one.
std::unique_ptr<TScrStringList> DescListCreate(std::string_view dir);
// The description of `fileName` found in `lines` as made by DescListCreate; empty when none.
std::string DescListRead(const TScrStringList& lines, std::string_view fileName);

}  // namespace kv
