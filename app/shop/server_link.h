// The program's link to the online shop: the server record (login state,
// the configuration's URL table, the design in work), the working folders,
// the configuration fetch and parse, and the building of every server URL.
// The page commands that change the record are read in page_commands.h.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TTimer;

enum TServerURLKind : uint8_t {
  ukConfig, ukVersion, ukRemover, ukResources, ukLogin, ukHome, ukPoint, ukAgent, ukNotice,
  ukOrder, ukOrderInfo, ukMessage, ukServiceApp, ukUpload, ukSaveCheck
};

struct TWeb_Schedule {
  std::string URL;
};

struct TServer_QFD {
  std::string FileName;
  std::string Option;
  std::string ProductName;
  std::string DesignName;
  int32_t BasePages = 0;
  int32_t BasePrice = 0;
  int32_t LoadMode = 1;
  int32_t MaxPages = 99;
  int32_t PagePrice = 500;
  std::string Option5;
  std::string SaveOption;
  std::string SaveNextURL;
  std::string UploadNextURL;
};

struct TServer_Info {
  bool LoggedIn = false;
  std::string Id;
  std::string Pw;
  std::string Name;
  std::string URL_Version_Brevano;
  std::string URL_Version_Remover;
  std::string URL_Resources;
  std::string URL_Login;
  std::string URL_Home;
  std::string URL_Point;
  std::string URL_Agent;
  std::string URL_Notice;
  std::string URL_Order;
  std::string URL_OrderInfo;
  std::string URL_Message;
  std::string URL_ServiceApp;
  std::string URL_Upload;
  TWeb_Schedule Schedule;
  TServer_QFD QFD;
};

// Folders of the program, each ending in "/".
struct TPathWSs {
  std::string Root, Editor, Order, Temp, Resource;
  std::string Font, Frame, Line, Symbol, Shape, Layout, Product, Icon, InfoGraph, Vector, BackGround;
  std::string Rmbg;
};

extern TServer_Info Server_Info;
extern TPathWSs PathWSs;

// dataFolder + "Provider/Brevano/": the root working folder, home of the logs.
std::string PathWSsRoot(const std::string& dataFolder);
// Root := PathWSsRoot(dataFolder); creates every folder but Root
// (which comes into being as their parent); failures are ignored.
void InitPathWSs(const std::string& dataFolder, TPathWSs& paths);

// ---- settings ---------------------------------------------------------------

// The configuration servers. The production and test hosts are settings;
// a full configuration URL, when set, overrides both.
struct TServerSettings {
  std::string ConfigHost = "http://127.0.0.1:8470";
  std::string TestConfigHost = "http://127.0.0.1:8471";
  std::string ConfigURL;        // whole URL of the configuration folder
  bool UseTestServer = false;   // the first argument was exactly "debug"
  int ConfigRounds = 30;
  int ConfigRoundPauseMs = 1000;  // between failed rounds
  int ConfigDeadlineMs = 60000;   // the whole configuration fetch of a start-up
  size_t ConfigMaxBytes = 1 << 20;  // a longer answer is refused
};
extern TServerSettings ServerSettings;
extern const char* const ConfigFolderPath;  // "/quillsys/_brevanoeditor/config/"

// ---- configuration ----------------------------------------------------------

// One HTTP GET of text lines; the default runs THTTP. Tests replace it.
using TLinesFetcher = std::function<bool(const std::string& url, std::vector<std::string>& lines)>;
void SetConfigFetcher(TLinesFetcher fetcher);

// The start-up's configuration deadline: set once before the rounds begin;
// every configuration GET, retry and pause ends when it passes or when the
// application is terminated. Without a start the time left is unlimited.
void StartConfigDeadline(int ms);
void ClearConfigDeadline();
bool ConfigDeadlinePassed();

// Up to 3 GETs; true with lines once an answer contains "URL_Notice" (any case).
bool FetchConfigLines(const std::string& url, std::vector<std::string>& lines);
// Index (0..13) of the first key in table order that the upper-cased key
// contains; -1 for none.
int MatchConfigKey(const std::string& key);
// Stores the "key::value" lines in info; true when the 12 required URLs are
// set. URLs other than http and https are dropped with an "[Err]" log line.
bool ApplyServerConfig(const std::vector<std::string>& lines, TServer_Info& info);
bool ReadServerConfig(TServer_Info& info);
bool LoadServerConfig(TServer_Info& info);

// ---- URLs -------------------------------------------------------------------

// Inserts value after every occurrence of placeholder, found ignoring case;
// the search goes on after the inserted text.
std::string FillPlaceholder(const std::string& url, const std::string& placeholder, const std::string& value);
std::string BuildServerURL(const TServer_Info& info, TServerURLKind kind, int number);
std::string BuildServerURL(TServerURLKind kind, int number);
// Items with a byte above 127 form-encoded as UTF-8, ASCII items unchanged.
std::string EncodeOptionTokens(const std::string& text);
// The URL with the value of every "pw=" parameter replaced by asterisks.
std::string MaskPasswordInUrl(const std::string& url);
// Percent-encoding of a user's id or password for a query value.
std::string EncodeQueryValue(const std::string& value);
std::string DecodeQueryValue(const std::string& value);

// GET of text lines; true when the answer had at least one line.
bool HttpGetLines(const std::string& url, std::vector<std::string>& lines);
// GET into fileName through the one writer, replaced only after a complete
// answer with status 200; an older file of that name never counts as success.
// On false, reason (when given) says why in the customer's words: the shop's
// HTTP answer, a cut transfer, no connection, or why the file was not written.
bool DownloadToFile(const std::string& url, const std::string& fileName, std::string* reason = nullptr);

void SetWebSchedule(TTimer* timer, uint8_t on, const std::string& url);
bool IsLoggedIn();

// The build number in a version file name: the text after the first "_b"
// (any case) up to the first "."; false when it is not a number.
bool ReadServerBuild(const std::string& versionURL, int32_t& build);
