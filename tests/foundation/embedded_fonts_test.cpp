/*
 * Checks that fonts packed in 7z archives are unpacked into a folder, registered with the platform
 * and offered under their display names. The tests build archives in memory with libarchive, hand
 * them to the installer and then look at three results: the files in the folder, the list of
 * names, and the pixels a canvas draws. The last test makes writes fail through the fault hook and
 * expects an empty folder and a count of failures. Fault rules outlive the call that sets them, so
 * they have to be cleared before a run that should succeed.
 */
#include "foundation/embedded_fonts.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/fault_hook.h"
#include "foundation/save_temp.h"
#include "platform/canvas.h"
#include "platform/fonts.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Where the real font for the drawing test is looked for; the test is skipped when the file is not
// there.
const char* kNanumDir = "/usr/share/fonts/truetype/nanum/";

// Builds a 7z archive with one regular file. Libarchive writes into a buffer of fixed size, so the
// room is allotted up front: twice the data plus 64 KiB for headers, and the string is cut to the
// bytes used at the end.
std::string Pack7z(const std::string& name, const std::string& data) {
  archive* a = archive_write_new();
  archive_write_set_format_7zip(a);
  std::string out(data.size() * 2 + 65536, '\0');
  size_t used = 0;
  archive_write_open_memory(a, out.data(), out.size(), &used);
  archive_entry* e = archive_entry_new();
  archive_entry_set_pathname(e, name.c_str());
  archive_entry_set_filetype(e, AE_IFREG);
  archive_entry_set_perm(e, 0644);
  archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
  archive_write_header(a, e);
  archive_write_data(a, data.data(), data.size());
  archive_entry_free(e);
  // Closing finishes the archive and writes its directory, so the used size is final only after
  // this call.
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

// Draws a short text in the given face and style on a white 120 by 40 picture and returns its
// pixels, so two faces can be compared by what they look like.
std::vector<uint32_t> Render(const std::string& face, TFontStyles style) {
  std::vector<uint32_t> px(120 * 40, 0xFFFFFFFFu);
  TPixelView v;
  v.Bits = reinterpret_cast<uint8_t*>(px.data());
  v.Width = 120;
  v.Height = 40;
  v.Stride = 120 * 4;
  v.RowOrder = TPixelRowOrder::roTopDown;
  TCanvas c(v);
  c.Font.Name = face;
  c.Font.Height = -24;
  c.Font.Style = style;
  c.Font.Color = clBlack;
  // The literal is split because A and b are hex digits: joined, they would be read as part of the
  // last escape.
  c.TextOut(2, 2, "\xea\xb0\x80" "Ab");  // 가Ab
  // The canvas draws into px, so pending output must be flushed before the pixels are returned.
  c.Flush();
  return px;
}

// An exact comparison without tolerance; both pictures come from the same renderer, size and
// position.
bool Same(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) { return a == b; }

}  // namespace

TEST(EmbeddedFonts, UnpacksRegistersAndDrawsByDisplayName) {
  if (!fs::exists(std::string(kNanumDir) + "NanumGothicBold.ttf")) GTEST_SKIP() << "fonts-nanum missing";
  testsupport::TempDir dir;
  const std::string font = testsupport::ReadFileBytes(std::string(kNanumDir) + "NanumGothicBold.ttf");
  const std::string arc = Pack7z("NanumGothicBold.ttf", font);
  const std::string display = "\xeb\x82\x98\xeb\x88\x94\xea\xb3\xa0\xeb\x94\x95 Bold";
  // A damaged file above 2,047 bytes in the folder is unpacked again.
  testsupport::WriteFileBytes(dir / "NanumGothicBold.ttf", std::string(5000, 'x'));
  TComp7z comp;
  std::vector<std::string> list;
  TFontLog log;
  // The folder already holds 5,000 bytes of rubbish under the font's name, so a correct result
  // proves that the content was judged and not just the file's presence.
  ASSERT_TRUE(InstallFontFromArchive(comp, dir.Path().string(), "Font_Embed_Brevano_02", arc, &log, list, display,
                                     "NanumGothicBold.ttf"));
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "NanumGothicBold.ttf"), font);
  EXPECT_TRUE(fs::exists(dir / "Font_Embed_Brevano_02.7z"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], display);
  EXPECT_EQ(log.front(), "ResFontInstallFromC7z----------------");
  // An intact file is registered without unpacking.
  fs::remove(dir / "Font_Embed_Brevano_02.7z");
  log.clear();
  ASSERT_TRUE(InstallFontFromArchive(comp, dir.Path().string(), "Font_Embed_Brevano_02", arc, &log, list, display,
                                     "NanumGothicBold.ttf"));
  EXPECT_FALSE(fs::exists(dir / "Font_Embed_Brevano_02.7z"));
  // The display name draws like the bold cut of its family.
  EXPECT_TRUE(Same(Render(display, 0), Render("NanumGothic", fsBold)));
  EXPECT_FALSE(Same(Render(display, 0), Render("NanumGothic", 0)));
  // No archive and no file: nothing listed.
  std::vector<std::string> none;
  // An empty archive and a null log are both accepted; the call returns false and leaves the list
  // alone.
  EXPECT_FALSE(InstallFontFromArchive(comp, dir.Path().string(), "Font_Embed_Brevano_99", "", nullptr, none, "x",
                                      "Missing.ttf"));
  EXPECT_TRUE(none.empty());
}

TEST(EmbeddedFonts, ListOrderAndInstalledNames) {
  testsupport::TempDir dir;
  // The stale entry must vanish: the installer replaces the list instead of adding to it.
  std::vector<std::string> list{"stale"};
  InstallEmbeddedFonts(3, dir.Path().string(), list, nullptr);
  // Without packed resources in this build only the standard faces follow.
  std::vector<std::string> expected;
  // Expected names are taken in table order, but only those the call listed, so the test holds
  // with any number of packed fonts. It still catches a wrong order, a duplicate or a foreign
  // name.
  for (const auto& row : EmbeddedFontTable())
    if (std::find(list.begin(), list.end(), row.DisplayName) != list.end()) expected.push_back(row.DisplayName);
  for (const auto& s : StandardFaceNames()) expected.push_back(s);
  EXPECT_EQ(list, expected);
  EXPECT_EQ(StandardFaceNames().size(), 17u);
  EXPECT_EQ(EmbeddedFontTable().size(), 11u);
  const size_t before = list.size();
  AddInstalledFontNames(list);
  for (size_t i = before; i < list.size(); ++i) {
    EXPECT_NE(list[i][0], '@');
    // A name is added only if it holds non-ASCII text: either it starts with such a byte, or it
    // contains a lead byte from E0 to ED, which opens a three-byte UTF-8 character.
    EXPECT_TRUE(static_cast<unsigned char>(list[i][0]) >= 0x80 ||
                list[i].find_first_of("\xe0\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea\xeb\xec\xed") != std::string::npos)
        << list[i];
  }
  const size_t after = list.size();
  AddInstalledFontNames(list);
  EXPECT_EQ(list.size(), after);  // no duplicates
  // The lookup ignores letter case and blanks around the name.
  EXPECT_TRUE(IsFontInstalled("  dejavu sans "));
  EXPECT_FALSE(IsFontInstalled("No Such Face 123"));
}

TEST(EmbeddedFonts, EveryStandardFaceDrawsInAnInstalledFace) {
  // Documents name these faces; none may fall back to the missing-face look.
  for (const auto& face : StandardFaceNames())
    EXPECT_TRUE(IsFontInstalled(SubstituteFontName(face))) << face << " -> " << SubstituteFontName(face);
}

// A full font folder: no archive copy or font is left cut, and the failures
// are counted with the first file and its errno for the one box the editor shows.
TEST(EmbeddedFonts, FullFolderLeavesNothingCutAndIsCounted) {
  testsupport::TempDir dir;
  const std::string font(200000, 'f');
  const std::string arc = Pack7z("Face.ttf", font);
  TComp7z comp;
  std::vector<std::string> list;
  // The rule matches by folder, so it hits the archive copy as well as the unpacked font.
  SetFaults({{foWrite, fkNoSpace, dir.Path().string()}});
  EXPECT_FALSE(InstallFontFromArchive(comp, dir.Path().string(), "Font_Embed_Brevano_98", arc, nullptr, list, "Face",
                                      "Face.ttf"));
  EXPECT_EQ(LastSaveError(), ENOSPC);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(fs::is_empty(dir.Path())) << "a cut archive copy or font is left";

  // The whole edition: as many failures as faces that install on a sound folder.
  testsupport::TempDir sound, full;
  ClearFaults();
  std::vector<std::string> names;
  EXPECT_EQ(InstallEmbeddedFonts(3, sound.Path().string(), names, nullptr).Count, 0);
  // The run on the sound folder tells how many packed faces this build has: the names listed minus
  // the standard ones. It may be 0, and then the error and file below are not checked.
  const int32_t faces = int32_t(names.size() - StandardFaceNames().size());
  SetFaults({{foWrite, fkNoSpace, full.Path().string()}});
  const TFontWriteFailure failure = InstallEmbeddedFonts(3, full.Path().string(), names, nullptr);
  ClearFaults();
  // One failure per face, not per attempted file.
  EXPECT_EQ(failure.Count, faces);
  if (faces > 0) {
    EXPECT_EQ(failure.Error, ENOSPC);
    EXPECT_EQ(fs::path(failure.File).parent_path(), full.Path());
  }
  // Faces that could not be written are not offered, while the standard ones stay in the list.
  EXPECT_EQ(names.size(), StandardFaceNames().size());
  EXPECT_TRUE(fs::is_empty(full.Path()));
}
