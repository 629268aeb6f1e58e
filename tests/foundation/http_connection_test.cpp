#include "foundation/http_connection.h"
#include "foundation/http_transfer.h"

#include <gtest/gtest.h>

TEST(WinInetControl, ConnectTimeoutZeroMeansFiveMinutes) {
  TWinInetControl c;
  EXPECT_EQ(c.ConnectTimeout(), 300000u);
  c.SetConnectTimeout(1500);
  EXPECT_EQ(c.ConnectTimeout(), 1500u);
  c.SetConnectTimeout(0);
  EXPECT_EQ(c.ConnectTimeout(), 300000u);
  EXPECT_EQ(c.ConnectRetries(), 3u);
  EXPECT_EQ(c.AgentName, "Zaltic (wininet)");
}

TEST(WinInetControl, ErrorTextsByCode) {
  const struct {
    int Code;
    const char* Text;
  } cases[] = {
      {12002, "Connection to shop.test timed out"},
      {12004, "Internal WININET error"},
      {12007, "Unable to resolve host name 'shop.test'"},
      {12013, "Bad user name: 'kim' connecting to shop.test"},
      {12014, "Bad password connecting to shop.test"},
      {12015, "Unable to connect to shop.test"},
      {12029, "Unable to connect to shop.test"},
      {12030, "General Connection Error to shop.test"},
      {1, "General Connection Error to shop.test"},
  };
  for (const auto& c : cases) EXPECT_EQ(WinInetErrorText(c.Code, "shop.test", "kim"), c.Text) << c.Code;
}

TEST(WinInetControl, RaiseErrorThrowsOnlyWhenNotSilent) {
  TWinInetControl c;
  c.HostName = "shop.test";
  c.SetState(fsConnected);
  c.SilentExceptions = false;
  try {
    c.RaiseError(12029);
    FAIL() << "no exception";
  } catch (const EWinInetError& e) {
    EXPECT_STREQ(e.what(), "Unable to connect to shop.test");
  }
  EXPECT_EQ(c.State(), fsNoconnection);

  c.SetState(fsConnected);
  c.SilentExceptions = true;
  EXPECT_NO_THROW(c.RaiseError(12029));
  EXPECT_EQ(c.State(), fsNoconnection);
  EXPECT_EQ(c.LastError(), 12029);
  EXPECT_EQ(c.LastErrorText(), "Unable to connect to shop.test");
}

TEST(WinInetControl, StatusCodesDriveStatesAndEventsFireOnChangeOnly) {
  TWinInetControl c;
  c.HostName = "h";
  std::vector<TWinInetState> events;
  std::vector<std::string> bar;
  c.OnStateChange = [&](TWinInetControl*, TWinInetState s) { events.push_back(s); };
  c.QuickProgress = true;
  c.QuickStatus = [&](const std::string& t) { bar.push_back(t); };
  for (int status : {10, 11, 20, 30, 21, 21, 50, 51, 99})
    c.StatusChanged(status);
  EXPECT_EQ(events, (std::vector<TWinInetState>{fsResolvingName, fsNameResolved, fsConnecting,
                                                 fsConnected, fsDisconnecting, fsNoconnection}));
  EXPECT_EQ(bar, (std::vector<std::string>{"Resolving name h", "Resolved name h", "Connecting to h",
                                            "Connected to h", "Disconnecting from h", "No connection"}));
  EXPECT_FALSE(c.SetState(fsNoconnection));
  EXPECT_EQ(c.LastResponseText(), "No error description available");
}

TEST(SimpleHTTP, SplitUrlSetsSchemePortAndCredentialsPerUrl) {
  TSimpleHTTP h;
  std::string url = "https://kim:secret@shop.test/a/b.txt?x=1&y=2";
  ASSERT_TRUE(h.SplitUrl(url));
  EXPECT_EQ(url, "/a/b.txt?x=1&y=2");
  EXPECT_TRUE(h.EnableSSL);
  EXPECT_EQ(h.Port, 443);
  EXPECT_EQ(h.HostName, "shop.test");
  EXPECT_EQ(h.UserName, "kim");
  EXPECT_EQ(h.Password, "secret");

  url = "http://other.test:8080/c";
  ASSERT_TRUE(h.SplitUrl(url));
  EXPECT_EQ(url, "/c");
  EXPECT_FALSE(h.EnableSSL);
  EXPECT_EQ(h.Port, 8080);
  EXPECT_EQ(h.HostName, "other.test");
  EXPECT_EQ(h.UserName, "");  // never carried over to another host
  EXPECT_EQ(h.Password, "");

  url = "http://bare.test";
  ASSERT_TRUE(h.SplitUrl(url));
  EXPECT_EQ(url, "http://bare.test");
  EXPECT_EQ(h.Port, 80);

  url = "no scheme here";
  EXPECT_FALSE(h.SplitUrl(url));
  EXPECT_EQ(url, "no scheme here");
  EXPECT_EQ(h.HostName, "bare.test");
}

TEST(SimpleHTTP, BlockSizeStaysWithinTheReadBuffer) {
  TSimpleHTTP h;
  EXPECT_EQ(h.BlockSize(), 8192);
  h.SetBlockSize(100000);
  EXPECT_EQ(h.BlockSize(), 16384);
  h.SetBlockSize(0);
  EXPECT_EQ(h.BlockSize(), 1);
}

TEST(HTTPProxy, ProxyTextParsing) {
  const struct {
    const char* Text;
    bool Found;
    const char* Host;
    int Port;
  } cases[] = {
      {"http=p1:3128;https=p2:3129", true, "p1", 3128},
      {"proxy.test:8080", true, "proxy.test", 8080},
      {"https=p2:3129;http=p1:81", true, "p1", 81},
      {"proxy.test:abc", true, "proxy.test", 0},
      {"127.0.0.1:8888", false, "", 0},
      {"http=127.0.0.1:3128", false, "", 0},
      {"", false, "", 0},
      {"noport", false, "", 0},
  };
  for (const auto& c : cases) {
    std::string host;
    int port = -1;
    EXPECT_EQ(ParseProxyText(c.Text, host, port), c.Found) << c.Text;
    if (c.Found) {
      EXPECT_EQ(host, c.Host) << c.Text;
      EXPECT_EQ(port, c.Port) << c.Text;
    }
  }
}

TEST(HTTPProxy, StylesSetServerAndUsedFlag) {
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  THTTP http;
  http.ProxyServer = "p";
  http.SetProxyStyle(psAuto);
  EXPECT_FALSE(http.ProxyUsed());
  EXPECT_EQ(http.ProxyServer, "");
  EXPECT_EQ(http.ProxyPort, 0);

  setenv("http_proxy", "http://user:pw@proxy.test:3128/", 1);
  http.SetProxyStyle(psAuto);
  EXPECT_TRUE(http.ProxyUsed());
  EXPECT_EQ(http.ProxyServer, "proxy.test");
  EXPECT_EQ(http.ProxyPort, 3128);
  unsetenv("http_proxy");

  http.SetProxyStyle(psNone);
  EXPECT_FALSE(http.ProxyUsed());
  http.ProxyServer = "q";
  http.SetProxyStyle(psProxy);
  EXPECT_TRUE(http.ProxyUsed());
  EXPECT_EQ(http.ProxyServer, "q");
}

TEST(HTTPForm, ValuesAreUrlEncoded) {
  EXPECT_EQ(UrlEncodeFormValue("a b&c=d/é"), "a+b%26c%3Dd%2F%C3%A9");
  EXPECT_EQ(UrlEncodeFormValue("Az09-_.*"), "Az09-_.*");
}

TEST(HTTPLines, SplitsAtAnyLineBreak) {
  EXPECT_EQ(SplitHttpLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitHttpLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(SplitHttpLines("").empty());
}
