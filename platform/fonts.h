// Font substitution: the Windows face names that code and stored documents
// use ("Arial", "굴림", "맑은 고딕", ...) map to installed faces of the same
// metrics or script (fonts-liberation, fonts-nanum). One table, fonts.cpp.
#pragma once
#include <string>

// The installed family drawn for a face name (case-insensitive); unknown
// names come back unchanged (embedded fonts register under their own name).
std::string SubstituteFontName(const std::string& face);
// Registers the table with Qt, so that widgets given a Windows face name draw
// its substitute, and Korean text falls back to a Korean face.
void InitializeFonts();
// Adds a font file (TTF/OTF) for this run; returns the family name, or "" on failure.
std::string AddApplicationFont(const std::string& path);
std::string AddApplicationFontData(const std::string& bytes);
