#include "foundation/host_params.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(HostParams, DefaultsAfterInit) {
  SystemEnv().WebParam.ProductKind = 3;
  SystemEnv().TemplateLines.push_back("x");
  InitSystemEnv();
  const TSystemEnv& env = SystemEnv();
  EXPECT_EQ(env.ProviderCode, 0);
  EXPECT_EQ(env.Byte1, 25);
  EXPECT_TRUE(env.TemplateLines.empty());
  EXPECT_EQ(env.WebParam.ProductKind, 8);
  EXPECT_EQ(env.WebParam.WindowStyle, 1);
  EXPECT_EQ(env.WebParam.OutputKind, 0);
  EXPECT_EQ(env.WebParam.OrderMethod, 0);
  EXPECT_EQ(env.WebParam.ActiveXHandle, nullptr);
}

TEST(HostParams, ProviderTableHasOneRowPerCode) {
  std::set<int> codes;
  for (const TProviderInfo& row : ProviderTable) {
    codes.insert(row.Code);
    EXPECT_EQ(std::u16string(row.Id).size(), 2u);
  }
  EXPECT_EQ(codes.size(), 18u);
  EXPECT_EQ(*codes.rbegin(), 17);
  EXPECT_EQ(ProviderTable[4].Code, 5);  // stored with 4 and 5 swapped
  EXPECT_EQ(ProviderIdText(4), ProviderTable[5].Id);
  EXPECT_EQ(ProviderIdText(18), u"");
}

TEST(HostParams, CodeNames) {
  struct {
    std::string got;
    std::string want;
  } cases[] = {
      {ProductKindName(12), "Album_Design"},
      {ProductKindName(12 + 128), "Album_Design"},  // only the low seven bits count
      {ProductKindName(0), "Photo"},
      {ProductKindName(17), "Skip"},
      {ProductKindName(18, "keep"), "keep"},
      {WindowStyleName(0), "PopUp"},
      {WindowStyleName(1), "Embed"},
      {WindowStyleName(2, "keep"), "keep"},
      {OutputFormatName(2), "All"},
      {OutputFormatName(3, "keep"), "keep"},
      {OrderMethodName(2), "remake"},
      {OrderMethodName(9, "keep"), "keep"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
