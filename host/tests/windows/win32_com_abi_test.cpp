// The hand-written COM declarations against the published interface facts, and the COM objects this
// program implements against the rules the runtime relies on.
//
// Each QV_COM_METHOD already refuses to compile when a method is declared away from its published
// slot; here the published identifiers and slot counts are checked a second time, from the table
// below, and the compiler's actual vtable layout is read back from member-function pointers.

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "framework/win32/network_list.hpp"
#include "framework/win32/webview/com_handler.hpp"
#include "framework/win32/webview/environment_options.hpp"
#include "framework/win32/webview/webview2_interfaces.hpp"

namespace qv::framework::win32 {
namespace {

using namespace webview2;
using com::parse_guid;
using com::same_guid;

// ---- Published identifiers and slot counts (transcribed from the interface facts sheet) ----------

template <class Interface>
consteval bool published(const char (&iid)[37], int slots) {
  // Being consteval, this runs in the compiler, so a mismatch stops the build instead of failing a
  // test run. The text parameter takes exactly 37 characters, 36 of identifier plus the NUL, so a
  // literal with a digit missing or one too many does not even bind. The slot number counts the
  // whole vtable, inherited entries included, not just the methods an interface adds.
  return same_guid(Interface::kIid, parse_guid(iid)) && Interface::kSlotCount == slots;
}

// Slots are numbered from 0 and the first three belong to IUnknown, so a count of 8 means own
// methods in slots 3 to 7. The next interface of the chain, ICoreWebView2Environment2 further
// down, therefore starts at slot 8 and has a count of 9.
static_assert(published<ICoreWebView2Environment>("b96d755e-0319-4e92-a296-23436f46a1fc", 8));
// Four properties with a getter and a setter each follow the three IUnknown slots: 3 + 4 * 2 = 11.
// The slot table below agrees, with the third setter at 8 and the fourth getter at 9.
static_assert(published<ICoreWebView2EnvironmentOptions>("2fde08a8-1e9a-4766-8c05-95a9ceb9d1c5", 11));
// A count of 5 is lower than the 11 of the plain options interface, so this one does not extend
// it. It stands directly on IUnknown with one getter and one setter, and an object offering both
// has to carry two separate vtables.
static_assert(published<ICoreWebView2EnvironmentOptions6>("57d29cc3-c84f-42a0-b0e2-effbd5e179de", 5));
static_assert(published<ICoreWebView2Controller>("4d00c0d1-9434-4eb6-8078-8697a560334f", 26));
// The last slot is the count less one, here 60, which the slot table below gives to
// remove_WindowCloseRequested. A method left out anywhere in the declaration would shift those
// after it, and with them the interfaces that extend this one.
static_assert(published<ICoreWebView2>("76eceacb-0462-4d94-ac83-423a6793775e", 61));
static_assert(published<ICoreWebView2Settings>("e562e4f0-d7fa-43ac-8d71-c05150499f00", 21));
// From here to ICoreWebView2Settings9 each interface extends the one before it, and each new
// property costs two slots. ICoreWebView2Settings has 21, this one 23 and the next 25.
static_assert(published<ICoreWebView2Settings2>("ee9a0f68-f46c-4e32-ac23-ef8cac224d2a", 23));
static_assert(published<ICoreWebView2Settings3>("fdb5ab74-af33-4854-84f0-0a631deb5eba", 25));
// Two properties are added at once here, so the count rises by four, from 25 to 29. The later
// steps of this chain go up by two again.
static_assert(published<ICoreWebView2Settings4>("cb56846c-4168-4d53-b04f-03b6d6796ff2", 29));
static_assert(published<ICoreWebView2Settings5>("183e7052-1d03-43a0-ab99-98e043b66b39", 31));
static_assert(published<ICoreWebView2Settings6>("11cb3acd-9bc8-43b8-83bf-f40753714f87", 33));
static_assert(published<ICoreWebView2Settings7>("488dc902-35ef-42d2-bc7d-94b65c4bc49c", 35));
static_assert(published<ICoreWebView2Settings8>("9e6b0e8f-86ad-4e81-8147-a9b5edb68650", 37));
static_assert(published<ICoreWebView2Settings9>("0528a73b-e92d-49f4-927a-e547dddaa37d", 39));
static_assert(published<ICoreWebView2NavigationStartingEventArgs>("5b495469-e119-438a-9b18-7604f25f2e49", 10));
static_assert(published<ICoreWebView2NewWindowRequestedEventArgs>("34acb11c-fc37-4418-9132-f9c21d1eafb9", 11));
// The handler interfaces in this list have a count of 4, which is IUnknown's three slots plus a
// single Invoke at slot 3. The identifier and the argument types of Invoke are thus what tells one
// from another, and a swapped identifier would not show in the count.
static_assert(published<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
    "4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d", 4));
static_assert(published<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
    "6c4819f3-c9b7-4260-8127-c9f5bde7f68c", 4));
static_assert(published<ICoreWebView2NavigationStartingEventHandler>("9adbe429-f36d-432b-9ddc-f8881fbd76e3", 4));
static_assert(published<ICoreWebView2ContentLoadingEventArgs>("0c8a1275-9b6b-4901-87ad-70df25bafa6e", 5));
static_assert(published<ICoreWebView2ContentLoadingEventHandler>("364471e7-f2be-4910-bdba-d72077d51c4b", 4));
static_assert(published<ICoreWebView2NewWindowRequestedEventHandler>("d4c185fe-c81c-4989-97af-2d3fa7ab5651", 4));
static_assert(published<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
    "b99369f3-9b11-47b5-bc6f-8e7895fcea17", 4));
static_assert(published<ICoreWebView2WebResourceRequestedEventArgs>("453e667f-12c7-49d4-be6d-ddbe7956f57a", 8));
// Three read-write properties take slots 3 to 8, with their getters at 3, 5 and 7, and the
// read-only headers getter follows at 9, which gives 10.
static_assert(published<ICoreWebView2WebResourceRequest>("97055cd4-512c-4264-8b5f-e3f446cea6a5", 10));
static_assert(published<ICoreWebView2WebResourceResponse>("aafcc94f-fa27-48fd-97df-830ef75aaec9", 10));
static_assert(published<ICoreWebView2HttpRequestHeaders>("e86cac0e-5523-465c-b536-8fb9fc8c8c60", 9));
static_assert(published<ICoreWebView2HttpResponseHeaders>("03c5ff5a-9b45-4a88-881c-89a9f328619c", 8));
static_assert(published<ICoreWebView2HttpHeadersCollectionIterator>("0702fc30-f43b-47bb-ab52-a42cb552ad9f", 6));
static_assert(published<ICoreWebView2Deferral>("c10e7f7b-b585-46f0-a623-8befbf3e4ee0", 4));
static_assert(published<ICoreWebView2WebMessageReceivedEventArgs>("0f99a40c-e962-4207-9e92-e3d542eff849", 6));
static_assert(published<ICoreWebView2WebResourceRequestedEventHandler>("ab00b74c-15f1-4646-80e8-e76341d25d71", 4));
static_assert(published<ICoreWebView2WebMessageReceivedEventHandler>("57213f19-00e6-49fa-8e07-898ea01ecbd2", 4));
static_assert(published<ICoreWebView2ProcessFailedEventArgs>("8155a9a4-1474-4a86-8cae-151b0fa6b8ca", 4));
// The extended arguments continue where ICoreWebView2ProcessFailedEventArgs ends. That one has 4
// slots, so get_Reason, the first method added, sits at slot 4.
static_assert(published<ICoreWebView2ProcessFailedEventArgs2>("4dab9422-46fa-4c3e-a5d2-41d2071d3680", 8));
static_assert(published<ICoreWebView2ProcessFailedEventHandler>("79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1", 4));
static_assert(published<ICoreWebView2NavigationCompletedEventArgs>("30d68b7d-20d9-4752-a9ca-ec8448fbb5c1", 6));
static_assert(published<ICoreWebView2NavigationCompletedEventArgs2>("fdf8b738-ee1e-4db2-a329-8d7d7b74d792", 7));
static_assert(published<ICoreWebView2NavigationCompletedEventHandler>("d33a35bf-1c49-4f98-93ab-006e0533fe1c", 4));
// The numbered interfaces form one long chain: this one takes over at slot 61, right after the 61
// slots of ICoreWebView2, and each later number builds on the count before it. One wrong count or
// missing method in the chain would displace the methods of the higher numbers.
static_assert(published<ICoreWebView2_2>("9e8f0cf8-e670-4b5e-b2bc-73e061e3184c", 68));
static_assert(published<ICoreWebView2_3>("a0d6df20-3b92-416d-aa0c-437a9c727857", 73));
static_assert(published<ICoreWebView2_4>("20d02d59-6df2-42dc-bd06-f98a694b1302", 77));
static_assert(published<ICoreWebView2_5>("bedb11b8-d63c-11eb-b8bc-0242ac130003", 79));
static_assert(published<ICoreWebView2_6>("499aadac-d92c-4589-8a75-111bfc167795", 80));
static_assert(published<ICoreWebView2_7>("79c24d83-09a3-45ae-9418-487f32a58740", 81));
static_assert(published<ICoreWebView2_8>("e9632730-6e1e-43ab-b7b8-7b2c9e62e094", 88));
static_assert(published<ICoreWebView2_9>("4d7b2eab-9fdc-468d-b998-a9260b5ed651", 97));
static_assert(published<ICoreWebView2_10>("b1690564-6f5a-4983-8e48-31d1143fecdb", 99));
static_assert(published<ICoreWebView2_11>("0be78e56-c193-4051-b943-23b460c08bdb", 102));
static_assert(published<ICoreWebView2_12>("35d69927-bcfa-4566-9349-6b3e0d154cac", 105));
static_assert(published<ICoreWebView2_13>("f75f09a8-667e-4983-88d6-c8773f315e84", 106));
static_assert(published<ICoreWebView2_14>("6daa4f10-4a90-4753-8898-77c5df534165", 109));
static_assert(published<ICoreWebView2PermissionRequestedEventArgs>("973ae2ef-ff18-4894-8fb2-3c758f046810", 9));
static_assert(published<ICoreWebView2PermissionRequestedEventHandler>("15e1c6a3-c72a-4df3-91d7-d097fbec6bfd", 4));
// The entries do not follow the order of inheritance. ICoreWebView2Environment6 adds one slot to
// the 14 of ICoreWebView2Environment5, which is listed further down, so look there before working
// out a count in this chain.
static_assert(published<ICoreWebView2Environment6>("e59ee362-acbd-4857-9a8e-d3644d9459a9", 15));
static_assert(published<ICoreWebView2Environment7>("43c22296-3bbd-43a4-9c00-5c0df6dd29a2", 16));
static_assert(published<ICoreWebView2Environment8>("d6eb91dd-c3d2-45e5-bd29-6dc2bc4de9cf", 19));
static_assert(published<ICoreWebView2ProcessInfo>("84fa7612-3f3d-4fbf-889d-fad000492d72", 5));
static_assert(published<ICoreWebView2Environment9>("f06f41bf-4b5a-49d8-b9f6-fa16cd29f274", 20));
static_assert(published<ICoreWebView2Environment10>("ee0eb9df-6f12-46ce-b53f-3f47b9c928e0", 23));
static_assert(published<ICoreWebView2Environment11>("f0913dc6-a0ec-42ef-9805-91dff3a2966a", 24));
static_assert(published<ICoreWebView2Environment12>("f503db9b-739f-48dd-b151-fdfcf253f54e", 25));
static_assert(published<ICoreWebView2Environment13>("af641f58-72b2-11ee-b962-0242ac120002", 26));
static_assert(published<ICoreWebView2GetProcessExtendedInfosCompletedHandler>(
    "f45e55aa-3bc2-11ee-be56-0242ac120002", 4));
static_assert(published<ICoreWebView2ProcessExtendedInfoCollection>("32efa696-407a-11ee-be56-0242ac120002", 5));
static_assert(published<ICoreWebView2ProcessExtendedInfo>("af4c4c2e-45db-11ee-be56-0242ac120002", 5));
static_assert(published<ICoreWebView2FrameInfoCollection>("8f834154-d38e-4d90-affb-6800a7272839", 4));
static_assert(published<ICoreWebView2FrameInfoCollectionIterator>("1bf89e2d-1b2b-4629-b28f-05099b41bb03", 6));
static_assert(published<ICoreWebView2FrameInfo>("da86b8a1-bdf3-4f11-9955-528cefa59727", 5));
static_assert(published<ICoreWebView2FrameInfo2>("56f85cfa-72c4-11ee-b962-0242ac120002", 8));
static_assert(published<ICoreWebView2PermissionRequestedEventArgs2>("74d7127f-9de6-4200-8734-42d6fb4ff741", 11));
// Only the highest interface of this chain reaches put_SavesInProfile: the base has 9 slots, the
// second version 11 and this one 13, with that setter in the last slot, 12.
static_assert(published<ICoreWebView2PermissionRequestedEventArgs3>("e61670bc-3dce-4177-86d2-c629ae3cb6ac", 13));
static_assert(published<ICoreWebView2ProcessInfoCollection>("402b99cd-a0cc-4fa5-b7a5-51d86a1d2339", 5));
// This continues the chain from ICoreWebView2_14, whose count is 109, so the first method added
// here has slot 109 and the last one 112.
static_assert(published<ICoreWebView2_15>("517b2d1d-7dae-4a66-a4f4-10352ffb9518", 113));
static_assert(published<ICoreWebView2_16>("0eb34dc9-9f91-41e1-8639-95cd5943906b", 116));
static_assert(published<ICoreWebView2_17>("702e75d4-fd44-434d-9d70-1a68a6b1192a", 117));
static_assert(published<ICoreWebView2_18>("7a626017-28be-49b2-b865-3ba2b3522d90", 119));
static_assert(published<ICoreWebView2_19>("6921f954-79b0-437f-a997-c85811897c68", 121));
static_assert(published<ICoreWebView2_20>("b4bc1926-7305-11ee-b962-0242ac120002", 122));
static_assert(published<ICoreWebView2_21>("c4980dea-587b-43b9-8143-3ef3bf552d95", 123));
// The two methods added to the 123 slots of ICoreWebView2_21 are the pair that adds and removes a
// request filter with source kinds, at slots 123 and 124. They are the highest slots in the table
// below.
static_assert(published<ICoreWebView2_22>("db75dfc7-a857-4632-a398-6969dde26c0a", 125));
static_assert(published<ICoreWebView2ServerCertificateErrorDetectedEventHandler>(
    "969b3a26-d85e-4795-8199-fef57344da22", 4));
static_assert(published<ICoreWebView2ServerCertificateErrorDetectedEventArgs>("012193ed-7c13-48ff-969d-a84c1f432a14",
                                                                              9));
// The controller chain starts from 26 slots. This version adds a getter at 26 and
// put_DefaultBackgroundColor at 27, hence 28.
static_assert(published<ICoreWebView2Controller2>("c979903e-d4ca-4228-92eb-47ee3fa96eab", 28));
static_assert(published<ICoreWebView2Controller3>("f9614724-5d2b-41dc-aef7-73d62b51543b", 36));
static_assert(published<ICoreWebView2Controller4>("97d418d5-a426-4e49-a151-e1a10f327d9e", 38));
static_assert(published<ICoreWebView2Environment2>("41f3632b-5ef4-404f-ad82-2d606c5a9a21", 9));
static_assert(published<ICoreWebView2Environment3>("80a22ae3-be7c-4ce2-afe1-5a50056cdeeb", 11));
static_assert(published<ICoreWebView2Environment4>("20944379-6dcf-41d6-a0a0-abc0fc50de0d", 12));
static_assert(published<ICoreWebView2Environment5>("319e423d-e0d7-4b8d-9254-ae9475de9b17", 14));
static_assert(published<ICoreWebView2BrowserProcessExitedEventHandler>("fa504257-a216-4911-a860-fe8825712861", 4));
static_assert(published<ICoreWebView2BrowserProcessExitedEventArgs>("1f00663f-af8c-4782-9cdd-dd01c52e34cb", 5));
static_assert(published<ICoreWebView2WindowFeatures>("5eaf559f-b46e-4397-8860-e422f287ff1e", 13));
static_assert(published<ICoreWebView2WindowCloseRequestedEventHandler>("5c19e9e0-092f-486b-affa-ca8231913039", 4));
static_assert(published<ICoreWebView2DownloadStartingEventHandler>("efedc989-c396-41ca-83f7-07f845a55724", 4));
static_assert(published<ICoreWebView2DownloadStartingEventArgs>("e99bbe21-43e9-4544-a732-282764eafa60", 11));
static_assert(published<ICoreWebView2DownloadOperation>("3d6b6cf2-afe1-44c7-a995-c65117714336", 22));
static_assert(published<ICoreWebView2ContainsFullScreenElementChangedEventHandler>(
    "e45d98b1-afef-45be-8baf-6c7728867f73", 4));
static_assert(published<ICoreWebView2ExecuteScriptCompletedHandler>("49511172-cc67-4bca-9923-137112f4c4cc", 4));

// The enumerations' published values, where the program passes or compares them.
static_assert(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_ALWAYS_ALLOW == 0 &&
              COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL == 1 &&
              COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_DEFAULT == 2);
// These values are not consecutive, so each enumerator is pinned by itself. If one were left out
// of the declaration without an explicit value on the next, the later ones would silently slide
// down by one and a status would be read as a different error.
static_assert(COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT == 1 &&
              COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE == 6 &&
              COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED == 9 &&
              COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED == 13 &&
              COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED == 14 &&
              COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED == 18);
// The exit kind arrives from the runtime as a bare number, so swapping these two would turn a
// normal exit into a failure and the reverse without any error.
static_assert(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_NORMAL == 0 && COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED == 1);
// The size matters as much as the values. A COM getter such as get_FrameKind writes the
// enumeration through a pointer, and a type narrower than four bytes would let that write run over
// whatever lies next to it.
static_assert(COREWEBVIEW2_FRAME_KIND_UNKNOWN == 0 && COREWEBVIEW2_FRAME_KIND_MAIN_FRAME == 1 &&
              COREWEBVIEW2_FRAME_KIND_IFRAME == 2 && sizeof(COREWEBVIEW2_FRAME_KIND) == 4);
// The source kinds are bit flags that can be combined, so the document kind must be exactly bit 0.
// The width is pinned as well because the value crosses the binary interface as a 32-bit argument.
static_assert(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT == 1 &&
              sizeof(COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS) == 4);
// Types that cross the binary interface must keep the width both sides agree on. The colour is a
// structure of four one-byte channels, and any padding or wider channel would change how it is
// passed to the controller.
static_assert(sizeof(COREWEBVIEW2_WEB_ERROR_STATUS) == 4 && sizeof(COREWEBVIEW2_COLOR) == 4 &&
              sizeof(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND) == 4);

// No two declarations share an identifier (a copy-and-paste slip would).
constexpr std::array kDeclaredIids = {
    ICoreWebView2Environment::kIid, ICoreWebView2EnvironmentOptions::kIid, ICoreWebView2EnvironmentOptions6::kIid,
    ICoreWebView2Controller::kIid, ICoreWebView2::kIid, ICoreWebView2Settings::kIid, ICoreWebView2Settings2::kIid,
    ICoreWebView2Settings3::kIid, ICoreWebView2Settings4::kIid, ICoreWebView2Settings5::kIid,
    ICoreWebView2Settings6::kIid, ICoreWebView2Settings7::kIid, ICoreWebView2Settings8::kIid,
    ICoreWebView2Settings9::kIid, ICoreWebView2NavigationStartingEventArgs::kIid,
    ICoreWebView2NewWindowRequestedEventArgs::kIid, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::kIid,
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::kIid, ICoreWebView2NavigationStartingEventHandler::kIid,
    ICoreWebView2NewWindowRequestedEventHandler::kIid,
    ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::kIid,
    ICoreWebView2WebResourceRequestedEventArgs::kIid, ICoreWebView2WebResourceRequest::kIid,
    ICoreWebView2WebResourceResponse::kIid, ICoreWebView2HttpRequestHeaders::kIid,
    ICoreWebView2HttpResponseHeaders::kIid, ICoreWebView2HttpHeadersCollectionIterator::kIid,
    ICoreWebView2Deferral::kIid, ICoreWebView2WebMessageReceivedEventArgs::kIid,
    ICoreWebView2WebResourceRequestedEventHandler::kIid, ICoreWebView2WebMessageReceivedEventHandler::kIid,
    ICoreWebView2ProcessFailedEventArgs::kIid, ICoreWebView2ProcessFailedEventArgs2::kIid,
    ICoreWebView2ProcessFailedEventHandler::kIid, ICoreWebView2NavigationCompletedEventArgs::kIid,
    ICoreWebView2NavigationCompletedEventArgs2::kIid, ICoreWebView2NavigationCompletedEventHandler::kIid,
    ICoreWebView2_2::kIid, ICoreWebView2_3::kIid, ICoreWebView2_4::kIid, ICoreWebView2_5::kIid, ICoreWebView2_6::kIid,
    ICoreWebView2_7::kIid, ICoreWebView2_8::kIid, ICoreWebView2_9::kIid, ICoreWebView2_10::kIid,
    ICoreWebView2_11::kIid, ICoreWebView2_12::kIid, ICoreWebView2_13::kIid, ICoreWebView2_14::kIid,
    ICoreWebView2_15::kIid, ICoreWebView2_16::kIid, ICoreWebView2_17::kIid, ICoreWebView2_18::kIid,
    ICoreWebView2_19::kIid, ICoreWebView2_20::kIid, ICoreWebView2_21::kIid, ICoreWebView2_22::kIid,
    ICoreWebView2Environment6::kIid, ICoreWebView2Environment7::kIid, ICoreWebView2Environment8::kIid,
    ICoreWebView2PermissionRequestedEventArgs::kIid, ICoreWebView2PermissionRequestedEventHandler::kIid,
    ICoreWebView2ProcessInfo::kIid, ICoreWebView2ProcessInfoCollection::kIid,
    ICoreWebView2ServerCertificateErrorDetectedEventHandler::kIid,
    ICoreWebView2ServerCertificateErrorDetectedEventArgs::kIid, ICoreWebView2Controller2::kIid,
    ICoreWebView2Controller3::kIid, ICoreWebView2Controller4::kIid, ICoreWebView2Environment2::kIid,
    ICoreWebView2Environment3::kIid, ICoreWebView2Environment4::kIid, ICoreWebView2Environment5::kIid,
    ICoreWebView2BrowserProcessExitedEventHandler::kIid, ICoreWebView2BrowserProcessExitedEventArgs::kIid,
    ICoreWebView2WindowFeatures::kIid, ICoreWebView2WindowCloseRequestedEventHandler::kIid,
    ICoreWebView2DownloadStartingEventHandler::kIid, ICoreWebView2DownloadStartingEventArgs::kIid,
    ICoreWebView2DownloadOperation::kIid, ICoreWebView2ContainsFullScreenElementChangedEventHandler::kIid,
    ICoreWebView2ExecuteScriptCompletedHandler::kIid, ICoreWebView2Environment9::kIid,
    ICoreWebView2Environment10::kIid, ICoreWebView2Environment11::kIid, ICoreWebView2Environment12::kIid,
    ICoreWebView2Environment13::kIid, ICoreWebView2GetProcessExtendedInfosCompletedHandler::kIid,
    ICoreWebView2ProcessExtendedInfoCollection::kIid, ICoreWebView2ProcessExtendedInfo::kIid,
    ICoreWebView2FrameInfoCollection::kIid, ICoreWebView2FrameInfoCollectionIterator::kIid,
    ICoreWebView2FrameInfo::kIid, ICoreWebView2FrameInfo2::kIid, ICoreWebView2PermissionRequestedEventArgs2::kIid,
    ICoreWebView2PermissionRequestedEventArgs3::kIid};
// Compares the identifiers in the array pair by pair while compiling. It knows only what the array
// lists, so a newly declared interface takes part once its identifier has been added there. The
// cost grows with the square of the number of entries, which is harmless at this length.
constexpr bool all_distinct() {
  for (std::size_t i = 0; i < kDeclaredIids.size(); ++i) {
    // Starting at i + 1 looks at each pair once and keeps an entry from being compared with
    // itself, which would always report a duplicate. For three entries the pairs are (0, 1), (0,
    // 2) and (1, 2).
    for (std::size_t j = i + 1; j < kDeclaredIids.size(); ++j) {
      if (same_guid(kDeclaredIids[i], kDeclaredIids[j])) return false;
    }
  }
  return true;
}
// A duplicate would make two interfaces indistinguishable to QueryInterface, which could then hand
// out a pointer whose vtable belongs to the other one. The message does not say which pair
// collided; that has to be found by comparing the entries.
static_assert(all_distinct());

// The text parser puts every field where the binary layout has it.
static_assert(same_guid(parse_guid("76eceacb-0462-4d94-ac83-423a6793775e"),
                        GUID{0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}}));
// Hexadecimal letters are accepted in either case and give the same binary value, so identifiers
// can be copied in whichever form they are written.
static_assert(same_guid(parse_guid("B96D755E-0319-4E92-A296-23436F46A1FC"),
                        parse_guid("b96d755e-0319-4e92-a296-23436f46a1fc")));

// The compile-time checks above compare the parser with a literal and with itself; this one
// compares it with constants that come from linked libraries, which is why it has to run. The
// three identifiers share their last eight bytes and differ in the first field, so they mainly
// exercise that field and its leading zeros.
TEST(ComDeclarations, GuidParserAgreesWithTheSystemsOwnIdentifiers) {
  // Identifiers from the system's import libraries, independent of the parser.
  EXPECT_TRUE(IsEqualGUID(parse_guid("00000000-0000-0000-c000-000000000046"), IID_IUnknown));
  // The text mixes a lower-case c in the first group with a capital C in the fourth, so both
  // letter cases are decoded within one identifier.
  EXPECT_TRUE(IsEqualGUID(parse_guid("0000000c-0000-0000-C000-000000000046"), IID_IStream));
  EXPECT_TRUE(IsEqualGUID(parse_guid("00000122-0000-0000-C000-000000000046"), IID_IDropTarget));
}

// The Network List Manager's interfaces come from the system's headers; the identifiers the program
// asks for are its own, checked against the system's import library.
TEST(ComDeclarations, TheNetworkListIdentifiersAreTheSystems) {
  // iid_of is what the program's own code passes when it asks for an interface, so the value
  // compared here is the one used at run time. A wrong identifier would typically surface only as
  // a refused QueryInterface.
  EXPECT_TRUE(IsEqualGUID(com::iid_of<IConnectionPointContainer>, IID_IConnectionPointContainer));
  EXPECT_TRUE(IsEqualGUID(com::iid_of<IConnectionPoint>, IID_IConnectionPoint));
  EXPECT_TRUE(IsEqualGUID(com::iid_of<INetworkListManagerEvents>, IID_INetworkListManagerEvents));
  EXPECT_TRUE(IsEqualGUID(com::iid_of<INetworkListManager>, IID_INetworkListManager));
  // This identifier names the class to create and not an interface, so there is no interface type
  // to look it up by and it is written out as text.
  EXPECT_TRUE(IsEqualGUID(parse_guid("dcb00c01-570f-4a9b-8d69-199fdba5723b"), CLSID_NetworkListManager));
}

// ---- The compiler's vtable layout, read back -------------------------------------------------

// GCC represents a pointer to a virtual member function as 1 + the byte offset of its vtable entry.
template <class Method>
int vtable_slot(Method method) {
  // The layout relied on here is two machine words: the first describes the function, the second
  // is the adjustment of the this pointer. A compiler that uses another size for member pointers
  // is rejected here instead of yielding meaningless slot numbers.
  static_assert(sizeof(Method) == 2 * sizeof(std::ptrdiff_t));
  std::ptrdiff_t words[2];
  // The language offers no cast from a member pointer to an integer, so its bytes are copied. Only
  // the first word is used afterwards; the second has no bearing on the slot.
  std::memcpy(words, &method, sizeof words);
  // The low bit tells the two forms apart: it is set for a vtable offset and clear for the plain
  // address of a non-virtual function. Without this test an address would be divided as if it were
  // an offset and give a huge, misleading slot. The exception makes the calling test fail.
  if ((words[0] & 1) == 0) throw std::logic_error("not a virtual member function");
  // Removing the marker bit leaves the byte offset, and dividing by the pointer size gives the
  // index. With 8-byte pointers slot 5 lies at offset 40 and is stored as 41, so (41 - 1) / 8 = 5.
  // With 4-byte pointers the same slot is stored as 21 and also gives 5.
  return static_cast<int>((words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)));
}

// The counts above would not notice two methods of one interface changing places, since the total
// stays the same. This test closes that gap by asking the compiler where it really put each listed
// method. A call through a wrong slot would run a different function with unsuitable arguments.
TEST(ComDeclarations, EveryMethodThisProgramCallsSitsAtItsPublishedSlot) {
  struct Expected {
    int actual;
    int published;
    const char* name;
  };
  // Slots are zero-based and include inherited ones, so a first own method on top of IUnknown is
  // 3. A method inherited from a base keeps the base's slot, whichever derived interface it is
  // called through. INetworkListManager rests on IDispatch, whose four methods follow IUnknown's
  // three, so its own methods begin at 7 and GetConnectivity is at 13. Where several interfaces
  // share a method name, the text carries a prefix to keep failure messages unambiguous. When the
  // program starts calling another method, add its row here.
  const Expected table[] = {
      {vtable_slot(&ICoreWebView2Environment::CreateCoreWebView2Controller), 3, "CreateCoreWebView2Controller"},
      {vtable_slot(&ICoreWebView2Controller::put_IsVisible), 4, "put_IsVisible"},
      {vtable_slot(&ICoreWebView2Controller::put_Bounds), 6, "put_Bounds"},
      {vtable_slot(&ICoreWebView2Controller::MoveFocus), 12, "MoveFocus"},
      {vtable_slot(&ICoreWebView2Controller::NotifyParentWindowPositionChanged), 23,
       "NotifyParentWindowPositionChanged"},
      {vtable_slot(&ICoreWebView2Controller::Close), 24, "Close"},
      {vtable_slot(&ICoreWebView2Controller::get_CoreWebView2), 25, "get_CoreWebView2"},
      {vtable_slot(&ICoreWebView2::get_Settings), 3, "get_Settings"},
      {vtable_slot(&ICoreWebView2::Navigate), 5, "Navigate"},
      {vtable_slot(&ICoreWebView2::add_NavigationStarting), 7, "add_NavigationStarting"},
      {vtable_slot(&ICoreWebView2::add_ProcessFailed), 25, "add_ProcessFailed"},
      {vtable_slot(&ICoreWebView2::AddScriptToExecuteOnDocumentCreated), 27, "AddScriptToExecuteOnDocumentCreated"},
      {vtable_slot(&ICoreWebView2::ExecuteScript), 29, "ExecuteScript"},
      {vtable_slot(&ICoreWebView2::PostWebMessageAsJson), 32, "PostWebMessageAsJson"},
      {vtable_slot(&ICoreWebView2::add_WebMessageReceived), 34, "add_WebMessageReceived"},
      {vtable_slot(&ICoreWebView2::add_NewWindowRequested), 44, "add_NewWindowRequested"},
      {vtable_slot(&ICoreWebView2::add_WebResourceRequested), 55, "add_WebResourceRequested"},
      {vtable_slot(&ICoreWebView2::AddWebResourceRequestedFilter), 57, "AddWebResourceRequestedFilter"},
      {vtable_slot(&ICoreWebView2::RemoveWebResourceRequestedFilter), 58, "RemoveWebResourceRequestedFilter"},
      {vtable_slot(&ICoreWebView2Environment8::GetProcessInfos), 18, "GetProcessInfos"},
      {vtable_slot(&ICoreWebView2::add_PermissionRequested), 23, "add_PermissionRequested"},
      {vtable_slot(&ICoreWebView2PermissionRequestedEventArgs::get_PermissionKind), 4, "get_PermissionKind"},
      {vtable_slot(&ICoreWebView2PermissionRequestedEventArgs::put_State), 7, "put_State"},
      {vtable_slot(&ICoreWebView2ProcessInfoCollection::GetValueAtIndex), 4, "GetValueAtIndex"},
      {vtable_slot(&ICoreWebView2ProcessInfo::get_Kind), 4, "ProcessInfo get_Kind"},
      {vtable_slot(&ICoreWebView2_22::AddWebResourceRequestedFilterWithRequestSourceKinds), 123,
       "AddWebResourceRequestedFilterWithRequestSourceKinds"},
      {vtable_slot(&ICoreWebView2::remove_ProcessFailed), 26, "remove_ProcessFailed"},
      {vtable_slot(&ICoreWebView2_22::RemoveWebResourceRequestedFilterWithRequestSourceKinds), 124,
       "RemoveWebResourceRequestedFilterWithRequestSourceKinds"},
      {vtable_slot(&ICoreWebView2::add_ContentLoading), 9, "add_ContentLoading"},
      {vtable_slot(&ICoreWebView2::remove_ContentLoading), 10, "remove_ContentLoading"},
      {vtable_slot(&ICoreWebView2ContentLoadingEventArgs::get_IsErrorPage), 3, "get_IsErrorPage"},
      {vtable_slot(&ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow), 4, "put_NewWindow"},
      {vtable_slot(&ICoreWebView2_4::add_DownloadStarting), 75, "add_DownloadStarting"},
      {vtable_slot(&ICoreWebView2_9::OpenDefaultDownloadDialog), 91, "OpenDefaultDownloadDialog"},
      {vtable_slot(&ICoreWebView2_20::get_FrameId), 121, "get_FrameId"},
      {vtable_slot(&ICoreWebView2Environment13::GetProcessExtendedInfos), 25, "GetProcessExtendedInfos"},
      {vtable_slot(&ICoreWebView2GetProcessExtendedInfosCompletedHandler::Invoke), 3,
       "process-extended-infos handler Invoke"},
      {vtable_slot(&ICoreWebView2ProcessExtendedInfoCollection::get_Count), 3, "extended infos get_Count"},
      {vtable_slot(&ICoreWebView2ProcessExtendedInfoCollection::GetValueAtIndex), 4, "extended infos GetValueAtIndex"},
      {vtable_slot(&ICoreWebView2ProcessExtendedInfo::get_ProcessInfo), 3, "get_ProcessInfo"},
      {vtable_slot(&ICoreWebView2ProcessExtendedInfo::get_AssociatedFrameInfos), 4, "get_AssociatedFrameInfos"},
      {vtable_slot(&ICoreWebView2FrameInfoCollection::GetIterator), 3, "GetIterator"},
      {vtable_slot(&ICoreWebView2FrameInfoCollectionIterator::get_HasCurrent), 3, "get_HasCurrent"},
      {vtable_slot(&ICoreWebView2FrameInfoCollectionIterator::GetCurrent), 4, "GetCurrent"},
      {vtable_slot(&ICoreWebView2FrameInfoCollectionIterator::MoveNext), 5, "MoveNext"},
      {vtable_slot(&ICoreWebView2FrameInfo2::get_FrameId), 6, "FrameInfo2 get_FrameId"},
      {vtable_slot(&ICoreWebView2FrameInfo2::get_FrameKind), 7, "get_FrameKind"},
      {vtable_slot(&ICoreWebView2PermissionRequestedEventArgs3::put_SavesInProfile), 12, "put_SavesInProfile"},
      {vtable_slot(&ICoreWebView2::Reload), 31, "Reload"},
      {vtable_slot(&ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext), 7, "get_ResourceContext"},
      {vtable_slot(&ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind), 3, "get_ProcessFailedKind"},
      {vtable_slot(&ICoreWebView2ProcessFailedEventArgs2::get_Reason), 4, "get_Reason"},
      {vtable_slot(&ICoreWebView2ProcessFailedEventHandler::Invoke), 3, "process-failed handler Invoke"},
      {vtable_slot(&ICoreWebView2::remove_WindowCloseRequested), 60, "remove_WindowCloseRequested"},
      {vtable_slot(&ICoreWebView2Settings::put_IsScriptEnabled), 4, "put_IsScriptEnabled"},
      {vtable_slot(&ICoreWebView2Settings::put_IsStatusBarEnabled), 10, "put_IsStatusBarEnabled"},
      {vtable_slot(&ICoreWebView2Settings::put_AreDevToolsEnabled), 12, "put_AreDevToolsEnabled"},
      {vtable_slot(&ICoreWebView2Settings::put_AreDefaultContextMenusEnabled), 14,
       "put_AreDefaultContextMenusEnabled"},
      {vtable_slot(&ICoreWebView2Settings::put_IsZoomControlEnabled), 18, "put_IsZoomControlEnabled"},
      {vtable_slot(&ICoreWebView2Settings3::put_AreBrowserAcceleratorKeysEnabled), 24,
       "put_AreBrowserAcceleratorKeysEnabled"},
      {vtable_slot(&ICoreWebView2Settings5::put_IsPinchZoomEnabled), 30, "put_IsPinchZoomEnabled"},
      {vtable_slot(&ICoreWebView2Settings6::put_IsSwipeNavigationEnabled), 32, "put_IsSwipeNavigationEnabled"},
      {vtable_slot(&ICoreWebView2Settings9::put_IsNonClientRegionSupportEnabled), 38,
       "put_IsNonClientRegionSupportEnabled"},
      {vtable_slot(&ICoreWebView2NavigationStartingEventArgs::get_Uri), 3, "NavigationStarting get_Uri"},
      {vtable_slot(&ICoreWebView2NavigationStartingEventArgs::get_IsUserInitiated), 4,
       "NavigationStarting get_IsUserInitiated"},
      {vtable_slot(&ICoreWebView2NavigationStartingEventArgs::get_IsRedirected), 5, "get_IsRedirected"},
      {vtable_slot(&ICoreWebView2NavigationStartingEventArgs::put_Cancel), 8, "put_Cancel"},
      {vtable_slot(&ICoreWebView2NewWindowRequestedEventArgs::get_Uri), 3, "NewWindowRequested get_Uri"},
      {vtable_slot(&ICoreWebView2NewWindowRequestedEventArgs::put_Handled), 6, "put_Handled"},
      {vtable_slot(&ICoreWebView2NewWindowRequestedEventArgs::get_IsUserInitiated), 8,
       "NewWindowRequested get_IsUserInitiated"},
      {vtable_slot(&ICoreWebView2EnvironmentOptions::put_TargetCompatibleBrowserVersion), 8,
       "put_TargetCompatibleBrowserVersion"},
      {vtable_slot(&ICoreWebView2EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount), 9,
       "get_AllowSingleSignOnUsingOSPrimaryAccount"},
      {vtable_slot(&ICoreWebView2EnvironmentOptions6::get_AreBrowserExtensionsEnabled), 3,
       "get_AreBrowserExtensionsEnabled"},
      {vtable_slot(&ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::Invoke), 3, "handler Invoke"},
      {vtable_slot(&ICoreWebView2Environment::CreateWebResourceResponse), 4, "CreateWebResourceResponse"},
      {vtable_slot(&ICoreWebView2::get_Source), 4, "get_Source"},
      {vtable_slot(&ICoreWebView2WebResourceRequestedEventArgs::get_Request), 3, "get_Request"},
      {vtable_slot(&ICoreWebView2WebResourceRequestedEventArgs::put_Response), 5, "put_Response"},
      {vtable_slot(&ICoreWebView2WebResourceRequestedEventArgs::GetDeferral), 6, "GetDeferral"},
      {vtable_slot(&ICoreWebView2WebResourceRequest::get_Uri), 3, "request get_Uri"},
      {vtable_slot(&ICoreWebView2WebResourceRequest::get_Method), 5, "get_Method"},
      {vtable_slot(&ICoreWebView2WebResourceRequest::get_Content), 7, "get_Content"},
      {vtable_slot(&ICoreWebView2WebResourceRequest::get_Headers), 9, "get_Headers"},
      {vtable_slot(&ICoreWebView2HttpRequestHeaders::GetHeader), 3, "GetHeader"},
      {vtable_slot(&ICoreWebView2HttpRequestHeaders::Contains), 5, "Contains"},
      {vtable_slot(&ICoreWebView2Deferral::Complete), 3, "Complete"},
      {vtable_slot(&ICoreWebView2WebMessageReceivedEventArgs::get_Source), 3, "message get_Source"},
      {vtable_slot(&ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson), 4, "get_WebMessageAsJson"},
      {vtable_slot(&ICoreWebView2WebResourceRequestedEventHandler::Invoke), 3, "resource handler Invoke"},
      {vtable_slot(&ICoreWebView2WebMessageReceivedEventHandler::Invoke), 3, "message handler Invoke"},
      {vtable_slot(&ICoreWebView2::remove_NavigationStarting), 8, "remove_NavigationStarting"},
      {vtable_slot(&ICoreWebView2::add_NavigationCompleted), 15, "add_NavigationCompleted"},
      {vtable_slot(&ICoreWebView2::remove_NavigationCompleted), 16, "remove_NavigationCompleted"},
      {vtable_slot(&ICoreWebView2NavigationStartingEventArgs::get_NavigationId), 9,
       "NavigationStarting get_NavigationId"},
      {vtable_slot(&ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess), 3, "get_IsSuccess"},
      {vtable_slot(&ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus), 4, "get_WebErrorStatus"},
      {vtable_slot(&ICoreWebView2NavigationCompletedEventArgs::get_NavigationId), 5, "completed get_NavigationId"},
      {vtable_slot(&ICoreWebView2NavigationCompletedEventArgs2::get_HttpStatusCode), 6, "get_HttpStatusCode"},
      {vtable_slot(&ICoreWebView2NavigationCompletedEventHandler::Invoke), 3, "navigation-completed handler Invoke"},
      {vtable_slot(&ICoreWebView2_2::add_WebResourceResponseReceived), 61, "add_WebResourceResponseReceived"},
      {vtable_slot(&ICoreWebView2_13::get_Profile), 105, "get_Profile"},
      {vtable_slot(&ICoreWebView2_14::add_ServerCertificateErrorDetected), 106, "add_ServerCertificateErrorDetected"},
      {vtable_slot(&ICoreWebView2_14::remove_ServerCertificateErrorDetected), 107,
       "remove_ServerCertificateErrorDetected"},
      {vtable_slot(&ICoreWebView2_14::ClearServerCertificateErrorActions), 108, "ClearServerCertificateErrorActions"},
      {vtable_slot(&ICoreWebView2ServerCertificateErrorDetectedEventArgs::get_ErrorStatus), 3, "get_ErrorStatus"},
      {vtable_slot(&ICoreWebView2ServerCertificateErrorDetectedEventArgs::get_RequestUri), 4, "get_RequestUri"},
      {vtable_slot(&ICoreWebView2ServerCertificateErrorDetectedEventArgs::put_Action), 7, "put_Action"},
      {vtable_slot(&ICoreWebView2ServerCertificateErrorDetectedEventHandler::Invoke), 3,
       "certificate-error handler Invoke"},
      {vtable_slot(&ICoreWebView2Controller2::put_DefaultBackgroundColor), 27, "put_DefaultBackgroundColor"},
      {vtable_slot(&ICoreWebView2Controller3::put_BoundsMode), 35, "put_BoundsMode"},
      {vtable_slot(&ICoreWebView2Controller4::put_AllowExternalDrop), 37, "put_AllowExternalDrop"},
      {vtable_slot(&ICoreWebView2Environment2::CreateWebResourceRequest), 8, "CreateWebResourceRequest"},
      {vtable_slot(&ICoreWebView2Environment3::CreateCoreWebView2PointerInfo), 10, "CreateCoreWebView2PointerInfo"},
      {vtable_slot(&ICoreWebView2Environment4::GetAutomationProviderForWindow), 11, "GetAutomationProviderForWindow"},
      {vtable_slot(&ICoreWebView2Environment5::add_BrowserProcessExited), 12, "add_BrowserProcessExited"},
      {vtable_slot(&ICoreWebView2Environment5::remove_BrowserProcessExited), 13, "remove_BrowserProcessExited"},
      {vtable_slot(&ICoreWebView2BrowserProcessExitedEventHandler::Invoke), 3, "browser-exited handler Invoke"},
      {vtable_slot(&ICoreWebView2BrowserProcessExitedEventArgs::get_BrowserProcessExitKind), 3,
       "get_BrowserProcessExitKind"},
      {vtable_slot(&ICoreWebView2BrowserProcessExitedEventArgs::get_BrowserProcessId), 4, "get_BrowserProcessId"},
      {vtable_slot(&ICoreWebView2::add_ContentLoading), 9, "add_ContentLoading"},
      {vtable_slot(&ICoreWebView2ContentLoadingEventHandler::Invoke), 3, "content-loading handler Invoke"},
      {vtable_slot(&ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow), 4, "put_NewWindow"},
      {vtable_slot(&ICoreWebView2NewWindowRequestedEventArgs::GetDeferral), 9, "new-window GetDeferral"},
      {vtable_slot(&ICoreWebView2NewWindowRequestedEventArgs::get_WindowFeatures), 10, "get_WindowFeatures"},
      {vtable_slot(&ICoreWebView2WindowFeatures::get_HasSize), 4, "get_HasSize"},
      {vtable_slot(&ICoreWebView2WindowFeatures::get_Height), 7, "get_Height"},
      {vtable_slot(&ICoreWebView2WindowFeatures::get_Width), 8, "get_Width"},
      {vtable_slot(&ICoreWebView2::add_WindowCloseRequested), 59, "add_WindowCloseRequested"},
      {vtable_slot(&ICoreWebView2WindowCloseRequestedEventHandler::Invoke), 3, "window-close handler Invoke"},
      {vtable_slot(&ICoreWebView2_4::add_DownloadStarting), 75, "add_DownloadStarting"},
      {vtable_slot(&ICoreWebView2_4::remove_DownloadStarting), 76, "remove_DownloadStarting"},
      {vtable_slot(&ICoreWebView2DownloadStartingEventArgs::get_DownloadOperation), 3, "get_DownloadOperation"},
      {vtable_slot(&ICoreWebView2DownloadOperation::get_Uri), 9, "download get_Uri"},
      {vtable_slot(&ICoreWebView2DownloadStartingEventHandler::Invoke), 3, "download-starting handler Invoke"},
      {vtable_slot(&ICoreWebView2::add_ContainsFullScreenElementChanged), 52, "add_ContainsFullScreenElementChanged"},
      {vtable_slot(&ICoreWebView2::get_ContainsFullScreenElement), 54, "get_ContainsFullScreenElement"},
      {vtable_slot(&ICoreWebView2ContainsFullScreenElementChangedEventHandler::Invoke), 3, "fullscreen handler Invoke"},
      {vtable_slot(&ICoreWebView2ExecuteScriptCompletedHandler::Invoke), 3, "execute-script handler Invoke"},
      {vtable_slot(&ICoreWebView2Settings::put_IsBuiltInErrorPageEnabled), 20, "put_IsBuiltInErrorPageEnabled"},
      {vtable_slot(&INetworkListManagerEvents::ConnectivityChanged), 3, "ConnectivityChanged"},
      {vtable_slot(&INetworkListManager::GetConnectivity), 13, "INetworkListManager::GetConnectivity"},
      {vtable_slot(&IConnectionPointContainer::FindConnectionPoint), 4, "FindConnectionPoint"},
      {vtable_slot(&IConnectionPoint::Advise), 5, "Advise"},
      {vtable_slot(&IConnectionPoint::Unadvise), 6, "Unadvise"},
      {vtable_slot(&IUnknown::Release), 2, "IUnknown::Release"},
  };
  // EXPECT and not ASSERT, so that one run reports each row that is off. A run of neighbouring
  // rows wrong by the same amount points to one missing or extra method before them.
  for (const Expected& e : table) EXPECT_EQ(e.actual, e.published) << e.name;
}

// ---- Objects we implement ----------------------------------------------------------------------

TEST(ComHandler, AnswersOnlyItsOwnInterfaceAndIUnknown) {
  // The lambda's parameters have to match the Invoke of the chosen interface. It is never called
  // in this test, which looks only at QueryInterface and the reference counting around it.
  auto handler = com::Handler<ICoreWebView2NavigationStartingEventHandler>::make(
      [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*) { return S_OK; });
  // A value that is neither null nor a real object, so the comparison after the first query can
  // succeed only if QueryInterface has really written the pointer.
  void* out = reinterpret_cast<void*>(1);
  static constexpr GUID own = ICoreWebView2NavigationStartingEventHandler::kIid;
  static constexpr GUID other = ICoreWebView2NewWindowRequestedEventHandler::kIid;
  ASSERT_EQ(handler->QueryInterface(own, &out), S_OK);
  // Asking for the handler's own interface and for IUnknown must give the same address, since the
  // object has a single interface and COM compares objects by their IUnknown pointer.
  EXPECT_EQ(out, handler.get());
  // A successful QueryInterface adds a reference that the caller owns. Without this Release the
  // handler would outlive the test. The cast from void* holds because a COM interface pointer is
  // also a valid IUnknown pointer.
  static_cast<IUnknown*>(out)->Release();
  ASSERT_EQ(handler->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, handler.get());
  static_cast<IUnknown*>(out)->Release();
  // The pointer still holds the address from the query before, so the null expected next shows
  // that a refusal clears it. COM requires that, because callers may look at the pointer without
  // checking the result first.
  EXPECT_EQ(handler->QueryInterface(other, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // The interface asked for is one the handler does support, so the error can come only from the
  // missing output pointer, which must be reported and not written through.
  EXPECT_EQ(handler->QueryInterface(own, nullptr), E_POINTER);
}

TEST(ComHandler, PassesArgumentsThroughAndKeepsExceptionsFromTheCaller) {
  // Declared before the handler because the callback holds a reference to it. Locals are destroyed
  // in reverse order, so the handler is gone before this variable is.
  HRESULT seen = S_OK;
  auto handler = com::Handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::make(
      [&seen](HRESULT result, LPCWSTR id) {
        // Stored before the identifier is looked at, so the result is recorded even on the path
        // that throws.
        seen = result;
        if (id == nullptr) throw std::runtime_error("no id");
        return S_FALSE;
      });
  // E_ABORT and S_FALSE are chosen because neither is the usual S_OK. A handler that dropped the
  // incoming result, or answered with a fixed success code of its own, would be caught here or on
  // the next line.
  EXPECT_EQ(handler->Invoke(E_ABORT, L"script-1"), S_FALSE);
  EXPECT_EQ(seen, E_ABORT);
  // The null identifier makes the callback throw, and the handler must turn that into E_FAIL. The
  // real caller of Invoke is the browser runtime, which knows nothing of C++ exceptions, so one
  // that escaped could not be handled there and would most likely end the process.
  EXPECT_EQ(handler->Invoke(S_OK, nullptr), E_FAIL);
}

// Lifetime is observed from outside through an object the callback captures: as long as the
// handler exists, so does its copy of the shared pointer. The weak pointer watches without keeping
// anything alive, and so the test never has to touch a handler that may be gone.
TEST(ComHandler, IsDestroyedWithItsLastReference) {
  auto captured = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = captured;
  // Captured by value, so the handler owns a share of its own. A capture by reference would leave
  // the weak pointer telling nothing about the handler.
  auto handler = com::Handler<ICoreWebView2NavigationStartingEventHandler>::make(
      [captured](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*) { return S_OK; });
  // Gives up the test's own share. From here on the copy inside the handler is the only one, so
  // the weak pointer expires exactly when the handler is destroyed.
  captured.reset();
  // Two references now exist, the one held by the smart pointer and this one. It has to be added
  // before the smart pointer lets go, or the count would reach zero too early.
  handler->AddRef();  // the runtime keeps one
  // A plain pointer, which does no counting of its own. It stands for the reference added by hand
  // above and has to be paid back with one Release.
  IUnknown* runtime_reference = handler.get();
  // Drops the count from two to one, as when the program lets go of a handler it has already
  // registered.
  handler.reset();
  EXPECT_FALSE(watch.expired()) << "destroyed while the runtime still holds it";
  // Takes the count to zero, and the handler deletes itself inside this call. The pointer must not
  // be used afterwards, which is why the next line asks only the weak pointer.
  runtime_reference->Release();
  EXPECT_TRUE(watch.expired()) << "still alive after the last Release";
}

// Copies a string returned by a COM getter and frees the original, since such getters allocate
// with the COM task allocator and leave the freeing to the caller. The pointer passed in is dead
// afterwards and may only be overwritten by the next getter. Calling this twice on one result
// would free it twice.
std::wstring take(LPWSTR text) {
  // A null result becomes a visible marker, so a comparison can tell it from an empty string and
  // the wide string is never built from null. CoTaskMemFree accepts null, so freeing needs no
  // condition.
  std::wstring out = text != nullptr ? text : L"<null>";
  ::CoTaskMemFree(text);
  return out;
}

// Plays the part of the browser runtime, which reads the options back through COM getters. The
// same text variable serves one call after another, so each getter is checked with ASSERT: after a
// failed one, take would free the string it had already freed.
TEST(EnvironmentOptions, TheRuntimeReadsBackWhatWasSet) {
  // Only two settings are given. The compatible browser version and the sign-on flag are left out
  // on purpose, and the expectations below fix what the options object reports for them by itself.
  const auto options = webview::make_environment_options({
      .additional_browser_arguments = L"--a --b",
      .language = L"uz-Latn-UZ",
  });
  LPWSTR text = nullptr;
  ASSERT_EQ(options->get_AdditionalBrowserArguments(&text), S_OK);
  EXPECT_EQ(take(text), L"--a --b");
  ASSERT_EQ(options->get_Language(&text), S_OK);
  EXPECT_EQ(take(text), L"uz-Latn-UZ");
  ASSERT_EQ(options->get_TargetCompatibleBrowserVersion(&text), S_OK);
  // This version was not passed in above, so it is the object's own default. Whoever changes that
  // default has to change this text with it.
  EXPECT_EQ(take(text), L"137.0.3296.44");
  // Starts with the opposite of the expected answer, so a getter that returned success without
  // writing anything would be noticed.
  BOOL flag = TRUE;
  ASSERT_EQ(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&flag), S_OK);
  EXPECT_EQ(flag, FALSE);

  // The setters must work too, since the interface has them. Reading the language back afterwards
  // shows that the new value has replaced the one given at creation.
  ASSERT_EQ(options->put_Language(L"en-GB"), S_OK);
  ASSERT_EQ(options->get_Language(&text), S_OK);
  EXPECT_EQ(take(text), L"en-GB");
  // A null output pointer must be answered with E_POINTER. The getter has to check it before
  // allocating the copy, or there would be nowhere to put the string and nobody to free it.
  EXPECT_EQ(options->get_Language(nullptr), E_POINTER);
}

// The object offers two interfaces that do not extend one another, so callers hold two different
// vtable pointers to one object. The test covers what this arrangement must keep right: either
// interface can be reached, both lead to one identity, and unknown interfaces are refused.
TEST(EnvironmentOptions, ExtensionsAreOffBehindTheSixthOptionsInterfaceWithOneIdentity) {
  const auto options = webview::make_environment_options({});
  const auto options6 = options.query<ICoreWebView2EnvironmentOptions6>();
  // ASSERT because the pointer is used on the next lines; without the sixth interface there is
  // nothing further to examine.
  ASSERT_TRUE(options6);
  // Preset to TRUE so that the FALSE expected below must have been written by the getter.
  BOOL extensions = TRUE;
  ASSERT_EQ(options6->get_AreBrowserExtensionsEnabled(&extensions), S_OK);
  EXPECT_EQ(extensions, FALSE);

  // COM identity: IUnknown from either interface is the same pointer.
  void* from_options = nullptr;
  void* from_options6 = nullptr;
  // Both queries ask for IUnknown, one starting from each interface. COM permits different
  // addresses for the other interfaces of an object but demands a single one for IUnknown, since
  // that is how callers find out whether two pointers mean the same object.
  ASSERT_EQ(options->QueryInterface(IID_IUnknown, &from_options), S_OK);
  ASSERT_EQ(options6->QueryInterface(IID_IUnknown, &from_options6), S_OK);
  EXPECT_EQ(from_options, from_options6);
  // Each query added a reference, even though both returned the same address, so each needs its
  // own Release. The object survives these two because the two smart pointers still hold theirs.
  static_cast<IUnknown*>(from_options)->Release();
  static_cast<IUnknown*>(from_options6)->Release();

  // Not null beforehand, so the null expected after the refused query proves that it was cleared.
  void* other = reinterpret_cast<void*>(1);
  // A genuine interface, but one that belongs to a different kind of object, so the refusal shows
  // that the options compare the identifier and do not simply return themselves for whatever is
  // asked.
  EXPECT_EQ(options->QueryInterface(ICoreWebView2Settings::kIid, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
}

}  // namespace
}  // namespace qv::framework::win32
