// The rules around the web view that need no runtime: version floor, runtime discovery through the
// registry (with a stand-in runtime DLL), browser arguments, the dialog text, the data folder, which
// reported addresses reach the hooks, what a failed process means and which requests a built-in page is served for, what a failed creation
// and the end of the browser process lead to, and the runtime's library outliving its users.

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <filesystem>
#include <memory>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/utf.hpp"
#include "desktop/webview_environment.hpp"
#include "framework/window/hooks.hpp"
#include "framework/platform.hpp"
#include "framework/win32/native_library.hpp"
#include "framework/win32/taskbar_identity.hpp"
#include "framework/win32/webview/browser_exit.hpp"
#include "framework/win32/webview/browser_failure_dialog.hpp"
#include "framework/win32/webview/creation_retry.hpp"
#include "framework/win32/network_list.hpp"
#include "framework/win32/webview/data_folder.hpp"
#include "framework/win32/webview/environment_options.hpp"
#include "framework/win32/webview/page_failures.hpp"
#include "framework/win32/webview/renderer_processes.hpp"
#include "framework/win32/webview/runtime_discovery.hpp"
#include "framework/win32/webview/runtime_missing_dialog.hpp"
#include "framework/win32/webview/runtime_version.hpp"
#include "framework/win32/webview/web_error_status.hpp"
#include "win32_test_support.hpp"

namespace qv::framework::win32::webview {
namespace {

namespace fs = std::filesystem;

// ---- Versions ------------------------------------------------------------------------------------

TEST(RuntimeVersion, ParsesUpToFourNumbersAndTreatsTheRestAsZero) {
  // A part counts only if it is digits from end to end: "11a" gives 0, not 11, and the parts after
  // it are still read. A number too large for a part, such as 99999999999, also gives 0 instead of
  // wrapping round. An empty part between two dots keeps its place, so "1..1150" still has 1150 as
  // its third number.
  struct Case {
    const wchar_t* text;
    std::array<unsigned, 4> parts;
  } const cases[] = {
      {L"137.0.3296.44", {137, 0, 3296, 44}},
      {L"86.0.622.38", {86, 0, 622, 38}},
      {L"120.0.2210", {120, 0, 2210, 0}},
      {L"1.2.3.4.5", {1, 2, 3, 4}},
      {L"", {0, 0, 0, 0}},
      {L"x.1.1150.0", {0, 1, 1150, 0}},
      {L"1..1150", {1, 0, 1150, 0}},
      {L"1.2.11a.4", {1, 2, 0, 4}},
      {L"99999999999.1.1.1", {0, 1, 1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_runtime_version(c.text).parts, c.parts) << base::utf16_to_utf8_lossy(c.text);
}

// The floor looks at the third number alone. 109.0.1150.0 passes and 109.0.1149.99 does not,
// whatever its fourth number says.
TEST(RuntimeVersion, TheBuildNumberDecidesWhetherAnInstallationCounts) {
  EXPECT_TRUE(is_supported_runtime(parse_runtime_version(L"137.0.3296.44")));
  EXPECT_TRUE(is_supported_runtime(parse_runtime_version(L"109.0.1150.0")));
  EXPECT_FALSE(is_supported_runtime(parse_runtime_version(L"109.0.1149.99")));
  // "9999.0" parses to 9999, 0, 0, 0, so its build is 0 and the huge first number does not help
  // it.
  EXPECT_FALSE(is_supported_runtime(parse_runtime_version(L"9999.0")));
  // Ordering goes from the first number on: 120 against 137 decides here, before the builds are
  // looked at.
  EXPECT_LT(parse_runtime_version(L"120.0.2210.91"), parse_runtime_version(L"137.0.3296.44"));
}

// The version is the last component of the folder's path, with a trailing backslash ignored, and a
// bare name is its own version. The discovery relies on this, since the registry gives it only a
// folder.
TEST(RuntimeDiscovery, FolderVersionAndClientPath) {
  EXPECT_EQ(version_of_runtime_folder(L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\137.0.3296.44"),
            L"137.0.3296.44");
  EXPECT_EQ(version_of_runtime_folder(L"C:\\Runtime\\137.0.3296.44\\"), L"137.0.3296.44");
  EXPECT_EQ(version_of_runtime_folder(L"137.0.3296.44"), L"137.0.3296.44");
  EXPECT_EQ(runtime_client_path(L"C:\\R\\137.0.3296.44"), L"C:\\R\\137.0.3296.44\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
  // The separator is added only where the folder does not end in one, so both spellings lead to
  // the same path with no doubled backslash.
  EXPECT_EQ(runtime_client_path(L"C:\\R\\137.0.3296.44\\"),
            L"C:\\R\\137.0.3296.44\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
}

// ---- Discovery through the registry ------------------------------------------------------------

class RegisteredRuntime : public ::testing::Test {
 protected:
  // The caller has to keep the returned pointer for as long as the registration should hold. The
  // tests below end one registration and begin the next by closing the block that owns the
  // pointer.
  static std::unique_ptr<RegistryValueOverride> register_runtime(HKEY root, const fs::path& folder) {
    return std::make_unique<RegistryValueOverride>(root, kRuntimeClientStateKey, kRuntimeFolderValue,
                                                   folder.wstring());
  }
  // As a fixture member it outlives the locals of a test body, so a registration is gone before
  // the folder it points at.
  ScratchFolder scratch;
};

// The baseline for the tests below: the fixture registers nothing by itself, and an absent runtime
// is an empty optional, not an error.
TEST_F(RegisteredRuntime, NoneRegisteredMeansNoRuntime) { EXPECT_FALSE(find_runtime().has_value()); }

TEST_F(RegisteredRuntime, AUserInstallationWithItsClientDllIsUsed) {
  // The last argument says whether the client DLL is put into the folder; the test after this one
  // passes false to leave it out.
  const fs::path folder = install_runtime(scratch.path() / L"user", L"137.0.3296.44", true);
  const auto user = register_runtime(HKEY_CURRENT_USER, folder);
  const auto runtime = find_runtime();
  // ASSERT ends the test here, because the lines below dereference the optional.
  ASSERT_TRUE(runtime.has_value());
  // Of the two ways to create an environment, a runtime found through the registry fills in only
  // the client's entry point. The loader's stays null, so the two pointers tell the cases apart.
  EXPECT_NE(runtime->create_with_client, nullptr);
  EXPECT_EQ(runtime->create_with_loader, nullptr);
  // The description is the full path of the DLL that was chosen, which is how these tests tell one
  // installation from another. Comparing as paths keeps the kind of separator out of it.
  EXPECT_EQ(fs::path(runtime->description), fs::path(runtime_client_path(folder.wstring())));
}

TEST_F(RegisteredRuntime, InstallationsBelowTheFloorOrWithoutClientDllAreIgnored) {
  {
    // The client DLL is present, so the build number alone can be the ground for refusal:
    // 86.0.1149.0 is one short of 1150.
    const auto user = register_runtime(HKEY_CURRENT_USER, install_runtime(scratch.path() / L"old", L"86.0.1149.0", true));
    EXPECT_FALSE(find_runtime().has_value()) << "build 1149 is below the floor";
  }
  {
    // Here it is the other way round: the version is well above the floor and only the DLL is
    // absent. The block above has ended its own registration by now, so the two cases do not mix.
    const auto user =
        register_runtime(HKEY_CURRENT_USER, install_runtime(scratch.path() / L"empty", L"137.0.3296.44", false));
    EXPECT_FALSE(find_runtime().has_value()) << "no client DLL in the folder";
  }
}

TEST_F(RegisteredRuntime, TheMachineWideInstallationComesFirstAndTheUsersIsTheFallback) {
  const fs::path machine_folder = install_runtime(scratch.path() / L"machine", L"137.0.3296.44", true);
  const fs::path user_folder = install_runtime(scratch.path() / L"user", L"136.0.3240.8", true);
  // The user's registration lasts through both blocks. Only the machine-wide one changes, so any
  // difference in the result comes from it.
  const auto user = register_runtime(HKEY_CURRENT_USER, user_folder);
  {
    const auto machine = register_runtime(HKEY_LOCAL_MACHINE, machine_folder);
    const auto runtime = find_runtime();
    ASSERT_TRUE(runtime.has_value());
    EXPECT_EQ(fs::path(runtime->description), fs::path(runtime_client_path(machine_folder.wstring())));
  }
  {
    // The machine-wide installation has its DLL but only build 361. An unusable first candidate
    // must send the search on to the user's installation and not end it with nothing.
    const auto machine =
        register_runtime(HKEY_LOCAL_MACHINE, install_runtime(scratch.path() / L"stale", L"80.0.361.0", true));
    const auto runtime = find_runtime();
    ASSERT_TRUE(runtime.has_value());
    EXPECT_EQ(fs::path(runtime->description), fs::path(runtime_client_path(user_folder.wstring())));
  }
}

// ---- The runtime's library ----------------------------------------------------------------------

// A copy of the stand-in runtime under a name of its own, so no other test's load of it interferes.
fs::path private_runtime_copy(const ScratchFolder& scratch, const wchar_t* name) {
  const fs::path copy = scratch.path() / name;
  // copy_file throws if the target exists, so calls that share a scratch folder need different
  // names.
  fs::copy_file(fake_runtime_dll(), copy);
  return copy;
}

// Both cases take the same steps and differ only in the pin, so the pin alone explains why one
// library is still loaded at the end.
TEST_F(RegisteredRuntime, APinnedLibraryStaysLoadedAfterItsLastReleaseAndAnotherDoesNot) {
  struct Case {
    const wchar_t* name;
    bool pinned;
  } const cases[] = {{L"pinned_runtime.dll", true}, {L"released_runtime.dll", false}};
  for (const Case& c : cases) {
    const fs::path path = private_runtime_copy(scratch, c.name);
    {
      // The inner block is the whole life of this owner. Leaving it drops the only reference the
      // test holds.
      NativeLibrary library = NativeLibrary::load_from_path(path.wstring());
      ASSERT_TRUE(library);
      // The pin has to be taken while the library is loaded; after the release there would be
      // nothing left to hold.
      if (c.pinned) {
        EXPECT_TRUE(library.pin_for_process());
      }
      // GetModuleHandleW does not add a reference, so asking whether the library is loaded does
      // not keep it loaded. LoadLibrary in its place would spoil the check after the block.
      EXPECT_NE(::GetModuleHandleW(path.c_str()), nullptr);
    }  // FreeLibrary here
    EXPECT_EQ(::GetModuleHandleW(path.c_str()) != nullptr, c.pinned) << base::utf16_to_utf8_lossy(c.name);
  }
  // An owner that holds no library reports failure, so a caller can tell that nothing was kept.
  EXPECT_FALSE(NativeLibrary().pin_for_process()) << "nothing loaded, nothing pinned";
}

// ---- A failed creation -------------------------------------------------------------------------

TEST(CreationRetry, OnlyAFailureThatMayPassIsTriedAgainAndAVanishedRuntimeIsAMissingOne) {
  using enum AfterCreationFailure;
  // The table has a column for the first, second and last attempt. With another number of attempts
  // the columns would no longer cover them all, so the build stops here until the table is brought
  // in line.
  static_assert(kCreationAttempts == 3);
  // Three groups: failures that may pass are retried until the attempts run out, lasting ones end
  // at once, and a runtime that has gone away gets its own answer. The last two groups do not
  // depend on the attempt number.
  struct Case {
    HRESULT failure;
    const char* name;
    AfterCreationFailure after_first, after_second, after_last;
  } const cases[] = {
      {E_FAIL, "E_FAIL", try_again, try_again, give_up},
      {E_ACCESSDENIED, "E_ACCESSDENIED", try_again, try_again, give_up},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY", try_again, try_again, give_up},
      {HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), "sharing violation", try_again, try_again, give_up},
      {E_UNEXPECTED, "E_UNEXPECTED (no object)", try_again, try_again, give_up},
      // Another process holds the data folder with other options: no try changes that.
      {HRESULT_FROM_WIN32(ERROR_INVALID_STATE), "invalid state", give_up, give_up, give_up},
      // The window went away before the creation finished.
      {E_ABORT, "E_ABORT", give_up, give_up, give_up},
      // The runtime went away between discovery and creation.
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "file not found", runtime_missing, runtime_missing,
       runtime_missing},
      {HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED), "product uninstalled", runtime_missing, runtime_missing,
       runtime_missing},
  };
  for (const Case& c : cases) {
    // The second argument is the number of the attempt that has just failed, counted from 1.
    // E_FAIL therefore gives try_again after 1 and 2 and give_up after 3.
    EXPECT_EQ(after_creation_failure(c.failure, 1), c.after_first) << c.name;
    EXPECT_EQ(after_creation_failure(c.failure, 2), c.after_second) << c.name;
    EXPECT_EQ(after_creation_failure(c.failure, kCreationAttempts), c.after_last) << c.name;
  }
  // The published codes, not look-alikes: a plain Windows error number is no HRESULT.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_STATE), static_cast<HRESULT>(0x8007139F));
  // HRESULT_FROM_WIN32 puts the error number in the low 16 bits under 0x8007, so error 2 becomes
  // 0x80070002.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), static_cast<HRESULT>(0x80070002));
  // Error 1614 is 0x64E, hence 0x8007064E.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED), static_cast<HRESULT>(0x8007064E));
  // A bare 2 must not be read as "file not found". It falls into the general group and is tried
  // again, which would hide a missing runtime from a caller that forgot the conversion.
  EXPECT_EQ(after_creation_failure(static_cast<HRESULT>(ERROR_FILE_NOT_FOUND), 1), AfterCreationFailure::try_again);
}

// ---- The end of the browser process ----------------------------------------------------------------

TEST(BrowserExitRule, TheHooksAnswerDecidesWhatANewBrowserShowsUntilTheStoppedPageItselfEnds) {
  using Action = RecoveryPlan::Action;
  using enum AfterBrowserExit;
  // The flag tells whether the browser that ended was the one already showing the stopped page. It
  // matters only for show_page: the first end brings that page up, and the end of the browser
  // showing it leaves the window empty, so one stopped page does not follow another without end.
  struct Case {
    Action answer;
    bool stopped_page_browser;
    AfterBrowserExit expected;
  } const cases[] = {
      {Action::reload, false, load_page},
      {Action::reload, true, load_page},  // a later end, past the hook's time: a fresh start
      {Action::engine_default, false, load_page},
      {Action::engine_default, true, load_page},
      {Action::show_page, false, show_page},
      {Action::show_page, true, stay_empty},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(after_browser_exit(c.answer, c.stopped_page_browser), c.expected)
        << "answer " << static_cast<int>(c.answer) << ", stopped-page browser " << c.stopped_page_browser;
  }
}

// ---- Environment options -----------------------------------------------------------------------

TEST(UserInterfaceLanguage, IsTheLocaleNameOfTheUsersLanguage) {
  // The name arrives as UTF-8 and is widened for the Windows call below. That comparison uses the
  // primary language only, so two regional forms such as en-US and en-GB count as the same.
  const std::wstring language = base::utf8_to_utf16_lossy(desktop::user_ui_locale_name());
  ASSERT_FALSE(language.empty());
  // Windows calls that return a locale name count the terminating null in the length, and a string
  // built from that count would carry it along. The mapping below reads through c_str and stops at
  // the first null, so it would not notice.
  EXPECT_EQ(language.find(L'\0'), std::wstring::npos);
  // The name maps back to the same language.
  EXPECT_EQ(PRIMARYLANGID(LANGIDFROMLCID(::LocaleNameToLCID(language.c_str(), LOCALE_ALLOW_NEUTRAL_NAMES))),
            PRIMARYLANGID(::GetUserDefaultUILanguage()));
}

TEST(BrowserFailureDialog, SaysTheProgramsWordsAndTheSystemsReasonAndOffersToTryAgainFirst) {
  // Each field has a text of its own, so two fields swapped on their way into the dialog show up
  // as a mismatch.
  const BrowserFailureWords words{.title = "Sarlavha",
                                  .instruction = "Ko'rsatma.",
                                  .reason_label = "Nega: ",
                                  .try_again = "Yana",
                                  .close = "Bas"};
  // The reason has colons, brackets and a negative number in it, as system errors do, and has to
  // come through unchanged.
  const std::string reason = "cannot create the web view environment: Access denied. (os error -2147024891)";
  const ErrorDialog dialog = browser_failure_dialog(words, reason);
  EXPECT_EQ(dialog.title, L"Sarlavha");
  EXPECT_EQ(dialog.instruction, L"Ko'rsatma.");
  // Label and reason are joined with nothing between them; the space after the colon belongs to
  // the label.
  EXPECT_EQ(dialog.content, L"Nega: " + base::utf8_to_utf16_lossy(reason)) << "the system's text, as it came";
  EXPECT_FALSE(dialog.links) << "a reason is no markup";
  // The size is asserted first because the next lines index into the list.
  ASSERT_EQ(dialog.buttons.size(), 2u);
  EXPECT_EQ(dialog.buttons[0].id, kTryAgainButton);
  EXPECT_EQ(dialog.buttons[0].text, L"Yana");
  EXPECT_EQ(dialog.buttons[1].id, kCloseButton);
  EXPECT_EQ(dialog.buttons[1].text, L"Bas");
  EXPECT_EQ(dialog.default_button, kTryAgainButton);
  // The window without a browser draws the same words.
  EXPECT_EQ(browser_failure_text(words, reason), dialog.instruction + L"\n\n" + dialog.content);

  // Words beyond ASCII reach the dialog whole.
  EXPECT_EQ(browser_failure_dialog({.title = "Хатолик"}, reason).title,
            L"\u0425\u0430\u0442\u043E\u043B\u0438\u043A");
}

TEST(TaskbarIdentity, AnIdentityTheSystemWouldNotTakeIsRefusedAndTheLoopStartsAllTheSame) {
  // One character over the limit. The same text at exactly the limit is accepted further down, so
  // the limit itself is still allowed.
  const std::string too_long(kMaxTaskbarIdentity + 1, 'q');
  // Three separate grounds for refusal: too long, a space inside, and empty. The braced list owns
  // copies of the strings and lives until the loop ends, so the reference stays valid.
  for (const std::string& refused : {too_long, std::string("uz.qorvelan desktop"), std::string()}) {
    const auto set = set_taskbar_identity(refused);
    ASSERT_FALSE(set.has_value()) << refused;
    EXPECT_NE(set.error().find("cannot set the program's taskbar identity"), std::string::npos) << set.error();
  }
  EXPECT_TRUE(set_taskbar_identity(std::string(kMaxTaskbarIdentity, 'q')).has_value());
  // A line on standard error, not a start that fails.
  const auto ready = backend::initialise(too_long);
  // The same identity that was refused above is passed to the start-up call, which must still
  // succeed.
  EXPECT_TRUE(ready.has_value()) << ready.error();
}

// The address is spelled out in the expected text and not taken from the constant, so a changed
// constant fails here as well. It stands in the anchor twice, as the target and as the words to
// click, and unlike the browser failure text this content does carry markup.
TEST(RuntimeMissingDialog, ContentTextWithTheDownloadPageAsTargetAndText) {
  EXPECT_EQ(runtime_missing_content(kRuntimeDownloadPage),
            L"Could not find the WebView2 Runtime.\n\n"
            L"Make sure it is installed or download it from "
            L"<A HREF=\"https://developer.microsoft.com/en-us/microsoft-edge/webview2/\">"
            L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/</A>\n\n"
            L"You may have it installed on another user account, but it is not available for this one.\n");
}

// ---- Data folder ---------------------------------------------------------------------------------

class DataFolder : public ::testing::Test {
 protected:
  // Points the user's local application-data folder at the scratch folder.
  DataFolder()
      : local_app_data_(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
                        L"Local AppData", scratch_.path().wstring(), REG_EXPAND_SZ) {}
  // Declared before the registry override because the override's initialiser reads this folder's
  // path. Destruction runs the other way, so the override ends before the folder does.
  ScratchFolder scratch_;
  RegistryValueOverride local_app_data_;
};

// The profile folder the program names, and the web view layer creating it.
std::string profile_folder(std::string_view identifier) {
  // The result depends on the local application-data folder that the DataFolder fixture redirects,
  // so call this only from tests on that fixture.
  const auto folders = desktop::profile_folders_from_environment(identifier);
  EXPECT_TRUE(folders.has_value()) << folders.error();
  EXPECT_EQ(folders->cache, "") << "the runtime keeps its caches in the data folder";
  return folders->data;
}

TEST_F(DataFolder, IsCreatedUnderLocalAppDataAndReusedLater) {
  const auto first = prepare_data_folder(profile_folder("uz.qorvelan.desktop"));
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(fs::path(*first), scratch_.path() / L"uz.qorvelan.desktop");
  EXPECT_TRUE(fs::is_directory(*first));
  fs::create_directory(fs::path(*first) / L"profile");  // what the runtime leaves there

  // The second call meets a folder that is already there. That must count as success and leave the
  // contents alone, since the profile of earlier runs lives in it.
  const auto second = prepare_data_folder(profile_folder("uz.qorvelan.desktop"));
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(*second, *first);
  EXPECT_TRUE(fs::is_directory(fs::path(*second) / L"profile")) << "an existing profile is kept";
}

TEST_F(DataFolder, MissingParentsAreCreatedToo) {
  // The backslashes in the identifier make three levels, none of which exists yet. Creating only
  // the last one would fail for want of its parent.
  const auto folder = prepare_data_folder(profile_folder("parent\\child\\uz.qorvelan.desktop"));
  ASSERT_TRUE(folder.has_value()) << folder.error();
  EXPECT_TRUE(fs::is_directory(scratch_.path() / L"parent" / L"child" / L"uz.qorvelan.desktop"));
}

TEST_F(DataFolder, AFileInTheWayIsAnErrorWithTheSystemsText) {
  { std::ofstream(scratch_.path() / L"uz.qorvelan.desktop") << "not a folder"; }
  // The stream above sits in a block of its own so that the file is written and closed before the
  // call meets it.
  const auto folder = prepare_data_folder(profile_folder("uz.qorvelan.desktop"));
  ASSERT_FALSE(folder.has_value());
  // The system's wording depends on its language, so only the path and the frame around the error
  // number are looked for.
  EXPECT_NE(folder.error().find("uz.qorvelan.desktop"), std::string::npos) << folder.error();
  EXPECT_NE(folder.error().find("(os error "), std::string::npos) << folder.error();
}

// ---- Page recovery rules ---------------------------------------------------------------------------

TEST(PageFailureRules, OnlyTheEndOfThePagesOwnProcessReachesTheHookAndTheBrowsersIsReportedApart) {
  using Effect = ProcessFailure::Effect;
  using namespace webview2;
  // The kind of process decides the effect and the reported reason decides the end, independently
  // of each other. A utility process that ran out of memory therefore has no effect on the page
  // but still carries exceeded_memory_limit. Crashed, terminated and unexpected all come out as
  // crashed.
  struct Case {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    COREWEBVIEW2_PROCESS_FAILED_REASON reason;
    Effect effect;
    WebProcessEnd end;
  } const cases[] = {
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED,
       Effect::page_gone, WebProcessEnd::crashed},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED,
       Effect::page_gone, WebProcessEnd::crashed},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY,
       Effect::page_gone, WebProcessEnd::exceeded_memory_limit},
      // A busy page: only a long run of such reports fails it.
      {COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE,
       Effect::page_busy, WebProcessEnd::unresponsive},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED,
       Effect::browser_gone, WebProcessEnd::crashed},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED,
       Effect::none, WebProcessEnd::crashed},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, Effect::none,
       WebProcessEnd::crashed},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY,
       Effect::none, WebProcessEnd::exceeded_memory_limit},
      {COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED,
       Effect::none, WebProcessEnd::crashed},
  };
  for (const Case& c : cases) {
    // Both fields are checked in every row, also where the effect is none, because the reason is
    // filled in regardless.
    const ProcessFailure failure = classify_process_failure(c.kind, c.reason);
    EXPECT_EQ(failure.effect, c.effect) << "kind " << c.kind << ", reason " << c.reason;
    EXPECT_EQ(failure.reason, c.end) << "kind " << c.kind << ", reason " << c.reason;
  }
}

TEST(PageFailureRules, TheFilterMatchesOnlyTheFailedAddressWithItsWildcardsEscaped) {
  // In a request filter * stands for any run of characters and ? for any single one, with a
  // backslash to escape them. Left alone, the ? in "imtihon?bilet=3" would let other addresses
  // match too. So *, ? and the backslash itself each get a backslash in front, while percent
  // escapes pass through untouched.
  struct Case {
    const char* address;
    const wchar_t* filter;
  } const cases[] = {
      {"https://qorvelan.uz/", L"https://qorvelan.uz/"},
      {"https://qorvelan.uz/imtihon?bilet=3", L"https://qorvelan.uz/imtihon\\?bilet=3"},
      {"https://qorvelan.uz/a*b?c=\\d", L"https://qorvelan.uz/a\\*b\\?c=\\\\d"},
      // The runtime matches addresses without their fragment.
      {"https://qorvelan.uz/bilet#savol-5", L"https://qorvelan.uz/bilet"},
      {"https://qorvelan.uz/o%CA%BBquv", L"https://qorvelan.uz/o%CA%BBquv"},
  };
  for (const Case& c : cases) EXPECT_EQ(exact_address_filter(c.address), c.filter) << c.address;
}



// ---- What a completed top-level load means ------------------------------------------------------

namespace failed_load {

using namespace webview2;

TEST(FailedLoadRules, EveryWebErrorStatusHasTheKindTheWindowsHookExpects) {
  // The status is a plain int so that the table can also list values the enum has no name for,
  // such as 19 and -1. Those must land on other and not on a kind that asks for special treatment.
  struct Case {
    int status;  // as the runtime reports it
    LoadFailureKind kind;
  } const cases[] = {
      {COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, LoadFailureKind::other},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT, LoadFailureKind::tls},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, LoadFailureKind::tls},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS, LoadFailureKind::tls},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED, LoadFailureKind::tls},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID, LoadFailureKind::tls},
      {COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, LoadFailureKind::network},
      {COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, LoadFailureKind::network},
      {COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE, LoadFailureKind::network},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, LoadFailureKind::network},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, LoadFailureKind::network},
      {COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, LoadFailureKind::network},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, LoadFailureKind::network},
      {COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, LoadFailureKind::network},
      {COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, LoadFailureKind::cancelled},
      {COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED, LoadFailureKind::other},
      {COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR, LoadFailureKind::other},
      {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, LoadFailureKind::interrupted},
      {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED, LoadFailureKind::interrupted},
      {19, LoadFailureKind::other},  // a newer runtime's status
      {-1, LoadFailureKind::other},
  };
  for (const Case& c : cases) {
    const WebErrorMeaning meaning = web_error_meaning(static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(c.status));
    EXPECT_EQ(meaning.kind, c.kind) << "status " << c.status;
    // Unnamed statuses need words as well, so that a report of the failure is never blank.
    EXPECT_FALSE(meaning.text.empty()) << "status " << c.status;
  }
}

TEST(FailedLoadRules, OnlyAFailureWithoutTheServersOwnAnswerOrADownloadIsOneToRecoverFrom) {
  // A row expects nullopt when the load succeeded, when the server answered with a status of its
  // own, or when the load became a download. Otherwise the web error status gives the kind. An
  // HTTP status of 0 means no response came and nullopt means it is unknown; both count as no
  // answer. So missing credentials with a 401 are left alone, while the same error without a
  // status is interrupted.
  struct Case {
    bool success;
    COREWEBVIEW2_WEB_ERROR_STATUS status;
    std::optional<int> http_status;  // nullopt: a runtime without the second arguments interface
    bool became_download;            // DownloadStarting came for the load's address before it completed
    std::optional<LoadFailureKind> expected;
  } const cases[] = {
      {true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 200, false, std::nullopt},
      {true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, std::nullopt, false, std::nullopt},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, 0, false, LoadFailureKind::network},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, std::nullopt, false, LoadFailureKind::network},
      // The server's own error page (404, 500) stays.
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 404, false, std::nullopt},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 0, false, LoadFailureKind::other},
      // A page that stopped itself after its answer arrived, against a connection that broke off.
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 200, false, std::nullopt},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0, false, LoadFailureKind::network},
      // A link to a file: the runtime reports the load that became a download exactly so, and the page
      // stays; loading the address again would download the file again.
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0, true, std::nullopt},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, std::nullopt, true, std::nullopt},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, 0, false, LoadFailureKind::tls},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0, false, LoadFailureKind::cancelled},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, 401, false, std::nullopt},
      {false, COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, std::nullopt, false,
       LoadFailureKind::interrupted},
  };
  for (const Case& c : cases) {
    // The message prints -1 for an absent HTTP status, which keeps it apart from a reported 0.
    EXPECT_EQ(failed_load_kind(c.success, c.status, c.http_status, c.became_download), c.expected)
        << "success " << c.success << ", status " << c.status << ", http " << c.http_status.value_or(-1)
        << ", download " << c.became_download;
  }
}

}  // namespace failed_load

// ---- The network's return --------------------------------------------------------------------------

TEST(FailedLoadRules, OnlyALoadAbortedBeforeAnyResponseMayStillTurnOutADownload) {
  using namespace webview2;
  // An aborted load without a response is the ambiguous case: in the table above it is a network
  // failure or nothing at all, depending on the download flag. This rule picks out the loads for
  // which that flag can still change the result. A status of 200 settles the matter, and other
  // errors do not come from downloads.
  struct Case {
    COREWEBVIEW2_WEB_ERROR_STATUS status;
    std::optional<int> http_status;
    bool may;
  } const cases[] = {
      {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0, true},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, std::nullopt, true},  // an older runtime cannot say
      {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 200, false},          // the page's own stop
      {COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, 0, false},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, 0, false},
      {COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(may_become_download(c.status, c.http_status), c.may) << c.status << " " << c.http_status.value_or(-1);
  }
}

TEST(RendererRules, OnlyTheRendererServingThePagesOwnMainFrameIsChosen) {
  // Frame 5 is listed twice, first as a subframe in process 20 and then as the main frame in
  // process 30. A search that took the first process naming the frame would pick 20, another
  // window's renderer.
  const std::vector<ListedProcess> processes = {
      {.id = 10, .renderer = false, .frames = {}},
      // Another window's page and another site's frame inside this one.
      {.id = 20, .renderer = true, .frames = {{.id = 7, .main_frame = true}, {.id = 5, .main_frame = false}}},
      {.id = 30, .renderer = true, .frames = {{.id = 5, .main_frame = true}}},
      // A process that is no renderer names no page of ours, whatever it lists.
      {.id = 40, .renderer = false, .frames = {{.id = 9, .main_frame = true}}},
  };
  // Process 20 comes earlier in the list but holds frame 5 only as a subframe, so the answer is
  // 30.
  EXPECT_EQ(main_frame_renderer(processes, 5), std::optional<std::uint32_t>(30));
  EXPECT_EQ(main_frame_renderer(processes, 7), std::optional<std::uint32_t>(20));
  // Frame 9 is a main frame, but process 40 is no renderer, so there is no match.
  EXPECT_EQ(main_frame_renderer(processes, 9), std::nullopt);
  EXPECT_EQ(main_frame_renderer(processes, 0), std::nullopt) << "0: the runtime does not know the frame";
  EXPECT_EQ(main_frame_renderer({}, 5), std::nullopt);
}

TEST(NetworkReturn, OnlyInternetReachabilityThatAppearsWhereItWasAbsentCounts) {
  // Several flags can be set at once, so the values are combined as ints and cast back at the
  // call. One internet flag is enough, for IPv4 or IPv6, whatever the other protocol reports.
  const struct {
    int connectivity;
    bool reaches;
  } kinds[] = {
      {NLM_CONNECTIVITY_DISCONNECTED, false},
      {NLM_CONNECTIVITY_IPV4_NOTRAFFIC | NLM_CONNECTIVITY_IPV6_NOTRAFFIC, false},
      // A local network alone (a virtual adapter, a VPN's own) is no way to the service.
      {NLM_CONNECTIVITY_IPV4_SUBNET, false},
      {NLM_CONNECTIVITY_IPV4_LOCALNETWORK | NLM_CONNECTIVITY_IPV6_LOCALNETWORK, false},
      {NLM_CONNECTIVITY_IPV4_INTERNET, true},
      {NLM_CONNECTIVITY_IPV4_NOTRAFFIC | NLM_CONNECTIVITY_IPV6_INTERNET, true},
  };
  for (const auto& k : kinds) {
    EXPECT_EQ(reaches_internet(static_cast<NLM_CONNECTIVITY>(k.connectivity)), k.reaches) << k.connectivity;
  }

  // A run of reports as the system sends them: only the changes from absent to present count.
  const auto reaches = [](int flags) { return reaches_internet(static_cast<NLM_CONNECTIVITY>(flags)); };
  // The object remembers the last state and answers true only on the step from absent to present.
  // The reports below run no, yes, yes, yes, no, yes and the answers are false, true, false,
  // false, false, true.
  NetworkReturn unknown;
  EXPECT_FALSE(unknown.report(reaches(NLM_CONNECTIVITY_IPV4_LOCALNETWORK)));
  EXPECT_TRUE(unknown.report(reaches(NLM_CONNECTIVITY_IPV4_INTERNET))) << "it appeared";
  EXPECT_FALSE(unknown.report(reaches(NLM_CONNECTIVITY_IPV4_INTERNET | NLM_CONNECTIVITY_IPV6_LOCALNETWORK)))
      << "a VPN coming up beside it changes nothing";
  // Moving from IPv4 to IPv6 changes the flags but not the reachability, so it is no return.
  EXPECT_FALSE(unknown.report(reaches(NLM_CONNECTIVITY_IPV6_INTERNET))) << "still reachable";
  EXPECT_FALSE(unknown.report(reaches(NLM_CONNECTIVITY_DISCONNECTED)));
  // Losing the network answers false like an unchanged state does; reaching() is what tells the
  // two apart. The loss has to be remembered, or the next report would not count as a return.
  EXPECT_FALSE(unknown.reaching());
  EXPECT_TRUE(unknown.report(reaches(NLM_CONNECTIVITY_IPV4_INTERNET))) << "back again";
}

// The system's own manager, as this test executable links it: registering and unregistering works, or
// (a system without it) the watch is simply not there.
TEST(NetworkReturn, TheSystemsManagerTakesTheRegistrationAndGivesItBack) {
  // COM has to be running on this thread before the manager can be created. SUCCEEDED also accepts
  // S_FALSE, which means it was already initialised and still calls for a matching
  // OleUninitialize.
  const HRESULT com = ::OleInitialize(nullptr);
  ASSERT_TRUE(SUCCEEDED(com));
  {
    // The block ends the watch before OleUninitialize runs. Its destruction gives the registration
    // back, and COM objects must be released while COM is still up.
    auto watch = ConnectivityWatch::start([](NLM_CONNECTIVITY) {});
    EXPECT_NE(watch, nullptr) << "Wine's manager carries the connection point for the events";
  }
  ::OleUninitialize();
}

}  // namespace
}  // namespace qv::framework::win32::webview
