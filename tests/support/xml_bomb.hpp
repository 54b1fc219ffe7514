// An XML document whose entities, if expanded, would grow to ten billion characters: a reader
// that honours document types would hang or run out of memory on it.
#pragma once

#include <string>

namespace zoki::test {

inline std::string EntityBomb() {
  std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE data [\n<!ENTITY a \"aaaaaaaaaa\">\n";
  for (int i = 1; i < 10; ++i) {
    bomb += "<!ENTITY " + std::string(1, static_cast<char>('a' + i)) + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&" + std::string(1, static_cast<char>('a' + i - 1)) + ";";
    bomb += "\">\n";
  }
  bomb += "]>\n<data><link>&j;.jpg</link></data>";
  return bomb;
}

}  // namespace zoki::test
