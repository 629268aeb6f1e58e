// Font substitution: the Windows face names that code and stored documents
// use ("Arial", "굴림", "맑은 고딕", ...) map to installed faces of the same
// metrics or script (fonts-liberation, fonts-nanum). One table, fonts.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The installed family drawn for a face name (case-insensitive); unknown
// names come back unchanged (embedded fonts register under their own name).
std::string SubstituteFontName(const std::string& face);
// Registers the table with Qt, so that widgets given a Windows face name draw
// its substitute, and Korean text falls back to a Korean face.
void InitializeFonts();
// Adds a font file (TTF/OTF) for this run; returns the family name, or "" on failure.
std::string AddApplicationFont(const std::string& path);
std::string AddApplicationFontData(const std::string& bytes);
// Makes a face name (a display name of an embedded font) draw as an
// installed family, bold when Weight is 600 or more.
void AddFontSubstitution(const std::string& face, const std::string& family, int weight);
// Changes whenever a face or a font is added: what was measured before may differ now.
uint32_t FontsGeneration();
// True when face was added as a bold cut.
bool SubstituteFontBold(const std::string& face);
// The weight (100..900) of the first face in a font file, 0 when unreadable.
int FontFileWeight(const std::string& path);
// The family the font database draws for a face named by any of its family
// names (fontconfig knows each face's names in every language, the database
// lists one of them, chosen by the locale); "" when no face has that name.
std::string InstalledFamilyOf(const std::string& face);
// Every family the font database knows.
std::vector<std::string> InstalledFontFamilies();
