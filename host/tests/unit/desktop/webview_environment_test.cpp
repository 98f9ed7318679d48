/*
 * Pins the exact texts handed to the embedded browser and the places its profile goes:
 * command-line arguments, data and cache folders, and the interface language. The functions under
 * test get everything as parameters, including the base directories and the home folder, so the
 * cases need no environment variables or real folders.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "desktop/webview_environment.hpp"

namespace {

using qv::desktop::browser_arguments;
using qv::desktop::Proxy;
using qv::desktop::ProxyKind;

// An empty options value means autoplay on and no proxy. The feature list comes first in each
// form, and further arguments follow after one space, with the proxy last and its kind written as
// the address scheme.
TEST(BrowserArguments, MainWindowAndProxyForms) {
  EXPECT_EQ(browser_arguments({}),
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
            "--autoplay-policy=no-user-gesture-required");
  EXPECT_EQ(browser_arguments({.autoplay = false, .proxy = std::nullopt}),
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection");
  EXPECT_EQ(browser_arguments({.autoplay = true, .proxy = Proxy{ProxyKind::http, "proxy.local", 3128}}),
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
            "--autoplay-policy=no-user-gesture-required --proxy-server=http://proxy.local:3128");
  EXPECT_EQ(browser_arguments({.autoplay = false, .proxy = Proxy{ProxyKind::socks5, "127.0.0.1", 1080}}),
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --proxy-server=socks5://127.0.0.1:1080");
}

// The separator is added only when the base does not already end in one, so "C:\" does not become
// "C:\\" before the identifier.
TEST(DataFolder, IdentifierUnderTheBase) {
  using qv::desktop::data_folder_path;
  EXPECT_EQ(data_folder_path("C:\\Users\\a\\AppData\\Local", "uz.qorvelan.desktop", '\\'),
            "C:\\Users\\a\\AppData\\Local\\uz.qorvelan.desktop");
  EXPECT_EQ(data_folder_path("C:\\", "uz.qorvelan.desktop", '\\'), "C:\\uz.qorvelan.desktop");
  EXPECT_EQ(data_folder_path("/home/a/.local/share/", "uz.qorvelan.desktop", '/'),
            "/home/a/.local/share/uz.qorvelan.desktop");
}

// Data and cache are decided separately: each uses its own base directory if that is absolute, and
// otherwise a folder under home.
TEST(DataFolder, XdgBaseDirectories) {
  using qv::desktop::xdg_profile_folders;
  const auto defaults = xdg_profile_folders(std::nullopt, std::nullopt, "/home/aziz", "uz.qorvelan.desktop");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->data, "/home/aziz/.local/share/uz.qorvelan.desktop");
  EXPECT_EQ(defaults->cache, "/home/aziz/.cache/uz.qorvelan.desktop");

  const auto set = xdg_profile_folders("/data", "/tmp/cache/", std::nullopt, "uz.qorvelan.desktop");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->data, "/data/uz.qorvelan.desktop");
  EXPECT_EQ(set->cache, "/tmp/cache/uz.qorvelan.desktop");

  // Empty or relative values are not base directories.
  const auto ignored = xdg_profile_folders("", "relative/cache", "/home/aziz/", "uz.qorvelan.desktop");
  ASSERT_TRUE(ignored);
  EXPECT_EQ(ignored->data, "/home/aziz/.local/share/uz.qorvelan.desktop");
  EXPECT_EQ(ignored->cache, "/home/aziz/.cache/uz.qorvelan.desktop");

  // The cache base alone is not enough: data would need the home folder, and none is given.
  EXPECT_FALSE(xdg_profile_folders(std::nullopt, "/c", std::nullopt, "uz.qorvelan.desktop"));
  EXPECT_TRUE(xdg_profile_folders("/d", "/c", std::nullopt, "uz.qorvelan.desktop"));  // no home needed
  // An empty home counts as no home, so no path starting at "/.local" is made up.
  EXPECT_FALSE(xdg_profile_folders(std::nullopt, std::nullopt, "", "uz.qorvelan.desktop"));
}

// The part from "." or "@" on is dropped, "_" becomes "-", and letter case is normalised: "EN_us"
// gives "en-US". A region may be digits ("es_419"), a language may not ("x1_YY"). Names that hold
// no usable language, such as "C", "POSIX" or an empty text, fall back to "en-US".
TEST(UiLanguage, LocaleNamesFromPosixLocales) {
  struct Case {
    const char* posix;
    const char* name;
  };
  const Case cases[] = {
      {"uz_UZ.UTF-8", "uz-UZ"}, {"uz_UZ", "uz-UZ"},         {"ru_RU.utf8", "ru-RU"},   {"en_GB.UTF-8@euro", "en-GB"},
      {"sr_RS@latin", "sr-RS"}, {"de", "de"},                {"de.UTF-8", "de"},         {"C", "en-US"},
      {"C.UTF-8", "en-US"},     {"POSIX", "en-US"},          {"", "en-US"},              {"es_419", "es-419"},
      {"EN_us", "en-US"},       {"/etc/locale", "en-US"},   {"x1_YY", "en-US"},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::desktop::locale_name_from_posix(c.posix), c.name) << c.posix;
}

}  // namespace
