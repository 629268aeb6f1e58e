/*
 * Turns the font names a program asks for into families that can be drawn. SubstituteFontName
 * tries faces added at run time, then a fixed table, and otherwise returns the name unchanged;
 * InitializeFonts hands the same table to Qt's own substitution. InstalledFamilyOf answers another
 * question, under which name the font database lists a face, using a cache built from Qt and
 * fontconfig. A generation counter rises when fonts or substitutions are added, and a cache
 * holding an older number is rebuilt on its next use.
 */
#include "platform/fonts.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <fontconfig/fontconfig.h>
#include <atomic>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace {

// Both names are UTF-8. Face is matched whole and without regard to case; Installed is returned as
// written.
struct TFontRow {
  const char* Face;
  const char* Installed;
};

// Latin faces go to their metric twins; Korean faces to Nanum (Gothic for the
// sans faces, Myeongjo for the serif ones); UI faces to Liberation Sans.
constexpr TFontRow FontTable[] = {
    {"Arial", "Liberation Sans"},
    {"Arial Narrow", "Liberation Sans Narrow"},
    {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Tahoma", "Liberation Sans"},
    {"Verdana", "DejaVu Sans"},
    {"Segoe UI", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"},
    {"System", "Liberation Sans"},
    {"\xea\xb5\xb4\xeb\xa6\xbc", "NanumGothic"},                                       // 굴림
    {"\xea\xb5\xb4\xeb\xa6\xbc\xec\xb2\xb4", "NanumGothicCoding"},                     // 굴림체
    {"Gulim", "NanumGothic"},
    {"\xeb\x8f\x8b\xec\x9b\x80", "NanumGothic"},                                       // 돋움
    {"\xeb\x8f\x8b\xec\x9b\x80\xec\xb2\xb4", "NanumGothicCoding"},                     // 돋움체
    {"Dotum", "NanumGothic"},
    {"\xeb\xa7\x91\xec\x9d\x80 \xea\xb3\xa0\xeb\x94\x95", "NanumBarunGothic"},         // 맑은 고딕
    {"Malgun Gothic", "NanumBarunGothic"},
    {"\xeb\xb0\x94\xed\x83\x95", "NanumMyeongjo"},                                     // 바탕
    {"\xeb\xb0\x94\xed\x83\x95\xec\xb2\xb4", "NanumMyeongjo"},                         // 바탕체
    {"Batang", "NanumMyeongjo"},
    {"\xea\xb6\x81\xec\x84\x9c", "NanumMyeongjo"},                                     // 궁서
    {"Gungsuh", "NanumMyeongjo"},
    // The rest of the font box's standard faces: a face of the same script,
    // else DejaVu Sans (which also carries the symbol faces' pictographs).
    {"Georgia", "DejaVu Serif"},
    {"Comic Sans MS", "DejaVu Sans"},
    {"Impact", "Liberation Sans Narrow"},
    {"MS Gothic", "Noto Sans Mono CJK JP"},
    {"MS UI Gothic", "Noto Sans CJK JP"},
    {"Symbol", "DejaVu Sans"},
    {"Webdings", "DejaVu Sans"},
    {"Wingdings", "DejaVu Sans"},
};

struct TAddedFace {
  std::string Family;
  int Weight;
};
// Written on the GUI thread; read by any thread that draws text.
std::map<QString, TAddedFace>& AddedFaces() {
  // Keys are trimmed and case-folded, so a lookup has to fold its name the same way.
  static std::map<QString, TAddedFace> m;
  return m;
}
// Readers take it shared, so threads drawing text do not hold each other up; adding a face takes
// it alone.
std::shared_mutex FacesLock;
std::atomic<uint32_t> Generation{0};

// The added face of that name, if any.
bool FindAddedFace(const QString& face, TAddedFace& out) {
  std::shared_lock<std::shared_mutex> g(FacesLock);
  const auto it = AddedFaces().find(face.trimmed().toCaseFolded());
  if (it == AddedFaces().end()) return false;
  // The row is copied out under the lock, because a later add may overwrite it.
  out = it->second;
  return true;
}

}  // namespace

uint32_t FontsGeneration() { return Generation.load(std::memory_order_acquire); }

void AddFontSubstitution(const std::string& face, const std::string& family, int weight) {
  {
    std::unique_lock<std::shared_mutex> g(FacesLock);
    // Adding a face again replaces its family and weight.
    AddedFaces()[QString::fromUtf8(face.c_str()).trimmed().toCaseFolded()] = TAddedFace{family, weight};
  }
  // The counter rises after the map has changed, so a thread that sees the new number also finds
  // the new face.
  Generation.fetch_add(1, std::memory_order_acq_rel);
}

int FontFileWeight(const std::string& path) {
  // The size of 12 has no bearing on the result, as just the weight is read. An unreadable file
  // gives 0, which SubstituteFontBold would count as not bold.
  QRawFont raw(QString::fromUtf8(path.c_str()), 12);
  if (!raw.isValid()) return 0;
  return raw.weight();
}

namespace {

// Every family name fontconfig holds for a face -> the name the database
// lists for it; rebuilt when fonts were added.
struct TFamilyNames {
  // The start value differs from the counter's initial 0, so the first lookup builds the cache
  // even if nothing was added.
  uint32_t Generation = ~0u;
  std::map<QString, QString> Listed;
};

// Guards the cache in InstalledFamilyOf, rebuild included: other callers wait until the names are
// complete.
std::mutex FamilyNamesLock;

// A font can carry several family names, such as an English and a Korean one, while the database
// may list just one of them. The first name the database knows is taken as the drawn one, and all
// the font's names are mapped to it.
void BuildFamilyNames(TFamilyNames& names) {
  names.Listed.clear();
  std::map<QString, QString> listed;
  for (const QString& f : QFontDatabase::families()) listed[f.toCaseFolded()] = f;
  for (const auto& [key, family] : listed) names.Listed[key] = family;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  // An empty pattern matches every font, and the object set limits the answer to family names.
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    std::vector<QString> all;
    FcChar8* value = nullptr;
    for (int k = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, k, &value) == FcResultMatch; ++k)
      all.push_back(QString::fromUtf8(reinterpret_cast<const char*>(value)));
    QString drawn;
    for (const QString& name : all)
      if (const auto it = listed.find(name.toCaseFolded()); it != listed.end()) {
        drawn = it->second;
        break;
      }
    // The database lists none of this font's names, so there is nothing to map them to.
    if (drawn.isEmpty()) continue;
    // emplace leaves existing keys alone, so the database's own names, entered first, win over a
    // font's other names.
    for (const QString& name : all) names.Listed.emplace(name.toCaseFolded(), drawn);
  }
  // The list can be null when fontconfig fails; the loop above tests for that too.
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
}

}  // namespace

std::string InstalledFamilyOf(const std::string& face) {
  static TFamilyNames names;
  const QString key = QString::fromUtf8(face.c_str()).trimmed().toCaseFolded();
  if (key.isEmpty()) return {};
  std::lock_guard<std::mutex> g(FamilyNamesLock);
  if (names.Generation != FontsGeneration()) {
    // The number is stored before the build, so fonts added while it runs leave a mismatch and the
    // next call builds again.
    names.Generation = FontsGeneration();
    BuildFamilyNames(names);
  }
  const auto it = names.Listed.find(key);
  // An empty result means no installed font has that name; no substitution is tried here.
  return it == names.Listed.end() ? std::string() : it->second.toUtf8().toStdString();
}

std::vector<std::string> InstalledFontFamilies() {
  std::vector<std::string> out;
  for (const QString& f : QFontDatabase::families()) out.push_back(f.toUtf8().toStdString());
  return out;
}

bool SubstituteFontBold(const std::string& face) {
  TAddedFace added;
  // Faces from the fixed table have no weight and give false here.
  return FindAddedFace(QString::fromUtf8(face.c_str()), added) && added.Weight >= 600;
}

std::string SubstituteFontName(const std::string& face) {
  const QString f = QString::fromUtf8(face.c_str()).trimmed();
  // Added faces come first, so a program can override a table row. Without one, " arial" is
  // trimmed, matches "Arial" and gives "Liberation Sans".
  if (TAddedFace added; FindAddedFace(f, added)) return added.Family;
  for (const auto& row : FontTable)
    if (f.compare(QString::fromUtf8(row.Face), Qt::CaseInsensitive) == 0) return row.Installed;
  // An unknown name goes back exactly as given, untrimmed.
  return face;
}

void InitializeFonts() {
  for (const auto& row : FontTable)
    QFont::insertSubstitutions(QString::fromUtf8(row.Face),
                               {QString::fromUtf8(row.Installed), QStringLiteral("NanumGothic")});
  // Latin faces carry no Hangul: fall back to a Korean face rather than boxes.
  for (const char* latin : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans"})
    QFont::insertSubstitution(QString::fromUtf8(latin), QStringLiteral("NanumGothic"));
  Generation.fetch_add(1, std::memory_order_acq_rel);
}

static std::string FirstFamily(int id) {
  // Qt returns -1 for a font it cannot load, which callers see as an empty name.
  if (id < 0) return {};
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  return families.isEmpty() ? std::string() : families.front().toUtf8().toStdString();
}

std::string AddApplicationFont(const std::string& path) {
  const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(path.c_str()));
  // The counter rises even when loading failed; that costs one needless rebuild of the name cache.
  Generation.fetch_add(1, std::memory_order_acq_rel);
  return FirstFamily(id);
}

std::string AddApplicationFontData(const std::string& bytes) {
  // QByteArray copies the bytes, so the caller's string need not outlive the call.
  const int id =
      QFontDatabase::addApplicationFontFromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  Generation.fetch_add(1, std::memory_order_acq_rel);
  return FirstFamily(id);
}
