/*
 * Describes, slot by slot, the binary call tables of the WebView2 COM interfaces, so the host can
 * talk to the runtime without the vendor's header. Control starts at a creation function, whose
 * completed handler delivers an environment; the environment creates a controller for a window,
 * again through a handler, and the controller hands out the web view. From the view come its
 * settings and the add_ methods, which register handlers that later receive a sender and an
 * argument object. IUnknown fills slots 0 to 2, so own methods start at 3; the number closing an
 * interface is its next free slot and the first slot of one that derives from it. Numbered
 * successors are separate interfaces, obtained with QueryInterface, which fails on a runtime that
 * does not know them. The order of methods, the identifiers and the parameter sizes are therefore
 * all part of the contract.
 */
#pragma once
// The system web view's COM interfaces that this program calls or implements, declared from the
// published interface identifiers and method order. Every interface is declared up to its last slot,
// so calls through any declared method land where the runtime expects them. Interfaces that only
// appear as parameters of methods we never call stay incomplete.

#include <windows.h>

#include <eventtoken.h>
#include <oaidl.h>
#include <objidl.h>

#include "framework/win32/webview/com_abi.hpp"

namespace qv::framework::win32::webview2 {

// Enumerations are 32 bits wide.
enum COREWEBVIEW2_MOVE_FOCUS_REASON : int {
  // The fixed int base matters because the value crosses the COM boundary as a plain 32-bit
  // argument of ICoreWebView2Controller::MoveFocus. This reason carries no tab direction: the host
  // simply hands the keyboard to the page.
  COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
  // For a forward Tab coming from the host's own controls; focus enters at the page's first
  // focusable element.
  COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT = 1,
  // For Shift+Tab, where focus enters at the last element instead. Swapping this with NEXT makes
  // keyboard users land at the wrong end of the page.
  COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS = 2,
};
// Used in both directions: a filter passes it in to select requests, and get_ResourceContext
// returns it for a request that arrived. The runtime can return numbers beyond the two named here,
// for example for images or scripts, so code that branches on it needs a path for other values.
// The fixed base type makes such values legal to hold.
enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT : int {
  // A wildcard for filters. The URI pattern given beside it still applies, so ALL means every kind
  // of resource under that pattern, not every request.
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0,
  // Matches the loading of documents themselves, not the scripts, styles or images they pull in. A
  // host that answers a whole site from memory would miss those with this value alone.
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT = 1,
};
// Tells a ProcessFailed handler which process was hit, and so how much has to be rebuilt. These
// numbers differ from COREWEBVIEW2_PROCESS_KIND: the GPU process is 6 here and 4 there, so a value
// of one enumeration must not be cast to the other.
enum COREWEBVIEW2_PROCESS_FAILED_KIND : int {
  // The widest failure: the views served by this browser process are closed with it, so a reload
  // cannot help and the controllers must be created again. Being 0, it is also what a
  // zero-initialized variable holds when get_ProcessFailedKind fails, so check the HRESULT before
  // acting on it.
  COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
  // The main frame's renderer is gone but the view object still works, so ICoreWebView2::Reload or
  // a new navigation can bring content back in a fresh process.
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
  // Nothing has exited here: the renderer is alive but not answering. It may recover by itself,
  // and the event can be raised again while the hang lasts, so a handler must tolerate repeats.
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
  // Only frames hosted in a separate renderer are lost, while the main page keeps running.
  // ICoreWebView2ProcessFailedEventArgs2::get_FrameInfosForFailedProcess tells which frames were
  // affected.
  COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED = 3,
  // From here on the kinds name helper processes. The runtime normally restarts such helpers as
  // needed, so these events are mostly of use for logging rather than for rebuilding the view.
  COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED = 4,
  COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED = 5,
  // The page survives the loss of the GPU process, though the picture may flicker while the
  // process is started again. Treating this like a browser exit would throw away page state for no
  // gain.
  COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED = 6,
  COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED = 7,
  COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED = 8,
  // For a process the runtime cannot classify. On runtimes that support it, get_ProcessDescription
  // on the second argument interface may give a readable name.
  COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED = 9,
};
// What a page asks to be allowed, and the answer.
enum COREWEBVIEW2_PERMISSION_KIND : int {
  // Zero is a real answer of the runtime, not a sign that nothing was asked. The runtime can also
  // report kinds above the 4 that ends this list, so a policy that grants named kinds should have
  // a default branch for the rest.
  COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION = 0,
  // Microphone and camera are separate kinds. A page that asks for both in one getUserMedia call
  // can therefore cause one event for each, and each needs its own answer.
  COREWEBVIEW2_PERMISSION_KIND_MICROPHONE = 1,
  COREWEBVIEW2_PERMISSION_KIND_CAMERA = 2,
  COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION = 3,
  // The last kind named here. A further one needs just its published number added; the vtable of
  // the argument interface is not affected by the length of this list.
  COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS = 4,
};
// The answer a handler writes with put_State at slot 7 of the permission arguments. Setting it
// during Invoke is enough; to answer later, take a deferral first and complete it after put_State.
enum COREWEBVIEW2_PERMISSION_STATE : int {
  // Leaves the decision to the runtime, which may show its own prompt to the user. A handler that
  // returns without calling put_State has this effect, so doing nothing is not a refusal.
  COREWEBVIEW2_PERMISSION_STATE_DEFAULT = 0,
  // Grants without a prompt. Unless put_SavesInProfile on the third argument interface says
  // otherwise, the grant also outlives this event, so a one-time yes needs that call as well.
  COREWEBVIEW2_PERMISSION_STATE_ALLOW = 1,
  // Refuses without a prompt, and the page sees the ordinary web error for a denied permission.
  // The same rule about saving in the profile applies to a refusal.
  COREWEBVIEW2_PERMISSION_STATE_DENY = 2,
};
// Refines the failed kind with a cause. It is found at slot 4 of
// ICoreWebView2ProcessFailedEventArgs2, one past the single method of the first argument
// interface, so a handler must query for the second interface and still cope when that query
// fails.
enum COREWEBVIEW2_PROCESS_FAILED_REASON : int {
  // The general value for a process that disappeared without a more exact cause. As it is also 0,
  // keep the HRESULT of get_Reason apart from the value when logging.
  COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED = 0,
  // Belongs with the render-process-unresponsive kind. No process has ended, so an exit code read
  // beside it does not describe a finished process.
  COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE = 1,
  // The process was ended from outside itself, for example from a task manager, so it does not by
  // itself point to a fault in the page.
  COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED = 2,
  COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED = 3,
  // The process never got going, so retrying at once may fail the same way. A recovery rule that
  // reloads without a limit could loop on this reason.
  COREWEBVIEW2_PROCESS_FAILED_REASON_LAUNCH_FAILED = 4,
  // Memory ran out, so reloading the same heavy page may end the same way. It is worth telling
  // apart from CRASHED when deciding whether to retry.
  COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY = 5,
  // The view's profile was deleted, so reloading cannot restore it; a new controller is needed.
  COREWEBVIEW2_PROCESS_FAILED_REASON_PROFILE_DELETED = 6,
};
// Shared by two events: get_WebErrorStatus explains a failed navigation, and get_ErrorStatus
// explains a certificate problem before the load is given up. HTTP codes are not among these
// values; they come from get_HttpStatusCode on the second completed-arguments interface.
enum COREWEBVIEW2_WEB_ERROR_STATUS : int {
  // Zero does not mean success. A handler must first ask get_IsSuccess: a load that failed with an
  // HTTP status such as 404 may have no network-level cause and still report UNKNOWN.
  COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN = 0,
  // Values 1 to 5 concern certificates. Number 3 is about the certificate a client presents, the
  // other four about the server's, so a range test from 1 to 5 mixes two different parties.
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT = 1,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED = 2,
  COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS = 3,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED = 4,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID = 5,
  // Start of the connection group. Several of its values can describe the same outage seen at
  // different stages, so an offline rule keyed on one single number would miss cases: a missing
  // network may surface as DISCONNECTED, HOST_NAME_NOT_RESOLVED or CANNOT_CONNECT.
  COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE = 6,
  COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT = 7,
  // The reply could not be understood as HTTP. A well-formed 500 reply is not this case; it has a
  // status code of its own.
  COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE = 8,
  COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED = 9,
  COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET = 10,
  // The internet connection is lost, which is about the machine rather than about the server that
  // was asked.
  COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED = 11,
  COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT = 12,
  // Name lookup failed, so no server was contacted. A mistyped host and a machine without network
  // can both end here.
  COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED = 13,
  // The load was called off, for example because a NavigationStarting handler set Cancel. Such a
  // navigation still raises NavigationCompleted with get_IsSuccess false, so a handler that shows
  // an offline page on every failure would show it for the host's own cancellations too.
  COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED = 14,
  COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED = 15,
  COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR = 16,
  // The site wants credentials, so the network path worked. Retrying without credentials gives the
  // same result.
  COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED = 17,
  // Here the proxy asks for credentials, not the site. The page's server may be healthy even
  // though no load gets through.
  COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED = 18,
};
// The reply to a certificate error, written with put_Action at slot 7 of its arguments. The
// numbering needs care: zero is the permissive choice, so a zero-initialized variable of this type
// means allow, not undecided.
enum COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION : int {
  // Continues despite the bad certificate, and the runtime remembers the choice for that host and
  // certificate during the session. Later loads then raise no event, until
  // ClearServerCertificateErrorActions at slot 108 of ICoreWebView2_14 drops the remembered
  // choices.
  COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_ALWAYS_ALLOW = 0,
  // Ends the request with no page that would let the user continue, and the navigation completes
  // as failed.
  COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL = 1,
  // Hands the decision back to the runtime, which can show its own warning page for a document
  // load. This is the effect when a handler leaves the action alone, so a strict host must choose
  // CANCEL explicitly.
  COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_DEFAULT = 2,
};
// Decides the unit of the RECT given to put_Bounds and read from get_Bounds. It lives on the third
// controller interface, at slots 34 and 35, next to the rasterization scale it works with.
enum COREWEBVIEW2_BOUNDS_MODE : int {
  // Bounds are physical pixels, matching GetClientRect in a per-monitor DPI aware window. With a
  // scale of 1.5 and a zoom of 1, a width of 1200 stays 1200 on screen and gives the page 800 CSS
  // pixels.
  COREWEBVIEW2_BOUNDS_MODE_USE_RAW_PIXELS = 0,
  // Bounds are logical and are multiplied by the scale. With a scale of 1.5, a width of 800 covers
  // 1200 physical pixels; passing 1200 from GetClientRect would make the view 1800 wide and push
  // part of it outside its window.
  COREWEBVIEW2_BOUNDS_MODE_USE_RASTERIZATION_SCALE = 1,
};
// Read from the browser-exit arguments, whose event is registered on the environment and not on a
// view. It can thus still arrive when the views themselves are gone, as long as the environment is
// kept.
enum COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND : int {
  // The browser process ended in an orderly way, as it does after its last view has closed.
  // Waiting for the exit is useful before touching the user data folder, since the process holds
  // files in it open until then.
  COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_NORMAL = 0,
  // The process ended abnormally. Open views also learn of it through ProcessFailed with
  // BROWSER_PROCESS_EXITED, so recovery started from both events would run twice.
  COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED = 1,
};
// An empty list with a fixed base is still a complete type, so it can be passed by value and gives
// slot 71 of ICoreWebView2_3 its right signature. A mere name would not do for a by-value
// parameter. Actual use would need the published values added here.
enum COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND : int {};
// Used by slots 93 and 94 of ICoreWebView2_9, once through a pointer and once by value. The int
// base keeps both at four bytes.
enum COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT : int {};
// Passed by value to put_DefaultBackgroundColor, so its four one-byte fields and their order are
// the binary format. Alpha comes first, unlike a GDI COLORREF, whose low byte is red; copying a
// COLORREF over this struct would mix up the channels. Opaque white is {255, 255, 255, 255}.
struct COREWEBVIEW2_COLOR {
  // The runtime accepts 0 for fully transparent and 255 for opaque; put_DefaultBackgroundColor
  // rejects values in between. A zero-initialized color is therefore transparent, not opaque
  // black.
  BYTE A;
  BYTE R;
  BYTE G;
  BYTE B;
};
// Needed as a complete type by CapturePreview at slot 30. Removing that method because nobody
// calls it would shift Reload from 31 to 30 and every later slot with it.
enum COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT : int {};
// A set of toolbar buttons to hide, one bit for each, so published values are combined and not
// compared for equality. Settings7 uses it at slots 33 and 34, which must exist for Settings8 to
// start at 35.
enum COREWEBVIEW2_PDF_TOOLBAR_ITEMS : int {};
// A download moves from IN_PROGRESS to one of the other two values, and get_State returns the
// present one. The change event passes no state of its own, so a handler would read it again from
// the operation object.
enum COREWEBVIEW2_DOWNLOAD_STATE : int {
  COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS = 0,
  // Covers failures as well as a pause or cancellation. It need not be final: get_CanResume at
  // slot 21 tells whether Resume at slot 20 can carry on, which leads back to IN_PROGRESS.
  COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED = 1,
  // The file at get_ResultFilePath is whole only in this state. Opening it earlier may read
  // partial data.
  COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED = 2,
};
// Only filled in through a pointer, by get_InterruptReason at slot 17, so four bytes are written.
// A narrower base type here would let the runtime write past the caller's variable.
enum COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON : int {};
// Passed by value to GetFavicon at slot 112, the last slot of ICoreWebView2_15. Since the
// sixteenth interface starts at 113, that method has to stay declared even if icons are never
// fetched.
enum COREWEBVIEW2_FAVICON_IMAGE_FORMAT : int {};
// The kinds of the environment's processes, as its process list names them.
enum COREWEBVIEW2_PROCESS_KIND : int {
  // Normally the one browser process that serves the environment, and the same process whose id
  // ICoreWebView2::get_BrowserProcessId gives. Zero is a real kind, so a failed get_Kind must be
  // recognized by its HRESULT.
  COREWEBVIEW2_PROCESS_KIND_BROWSER = 0,
  // Runs page content. There can be several at once, and one of them can serve frames of more than
  // one view, so mapping a process to a window needs the frame list of the extended process
  // information and not just this kind.
  COREWEBVIEW2_PROCESS_KIND_RENDERER = 1,
  // The same number as an unresponsive renderer in COREWEBVIEW2_PROCESS_FAILED_KIND, where a
  // utility exit is 4. Mixing up the two lists would turn a hung page into a harmless helper or
  // the reverse.
  COREWEBVIEW2_PROCESS_KIND_UTILITY = 2,
  COREWEBVIEW2_PROCESS_KIND_SANDBOX_HELPER = 3,
  // Shared by the views of the environment, so its memory or processor use cannot be charged to a
  // single window.
  COREWEBVIEW2_PROCESS_KIND_GPU = 4,
  COREWEBVIEW2_PROCESS_KIND_PPAPI_PLUGIN = 5,
  COREWEBVIEW2_PROCESS_KIND_PPAPI_BROKER = 6,
};
// Chooses the dialog for ShowPrintUI at slot 114, which sits between Print and PrintToPdfStream;
// all three slots are needed for the seventeenth interface to begin at 116.
enum COREWEBVIEW2_PRINT_DIALOG_KIND : int {};
// A by-value parameter of CreateContextMenuItem at slot 19 of ICoreWebView2Environment9. That
// interface only serves here as a step on the way to the thirteenth, whose own slot is 25.
enum COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND : int {};
// What a frame is to its page, as a process's frame list names it.
enum COREWEBVIEW2_FRAME_KIND : int {
  // Read with get_FrameKind at slot 7 of ICoreWebView2FrameInfo2. The collections hand out the
  // first frame interface, so the second has to be queried for before kind or id can be asked.
  COREWEBVIEW2_FRAME_KIND_UNKNOWN = 0,
  // The top frame of a view. To find the view behind a process, take the frames of this kind and
  // compare get_FrameId with the id from ICoreWebView2_20 of each view.
  COREWEBVIEW2_FRAME_KIND_MAIN_FRAME = 1,
  // A nested frame has its own id, which matches no view's main frame. Walking up with
  // get_ParentFrameInfo leads from it towards the main frame, and so to the view.
  COREWEBVIEW2_FRAME_KIND_IFRAME = 2,
  // Embed and object elements can host documents just as iframes do, so code that looks for nested
  // content by testing for IFRAME alone overlooks them.
  COREWEBVIEW2_FRAME_KIND_EMBED = 3,
  COREWEBVIEW2_FRAME_KIND_OBJECT = 4,
};
// States whether the page may only read a shared buffer or also write to it. It is passed by value
// in slot 116, and a zero cast to this type is a valid choice, not an absent one.
enum COREWEBVIEW2_SHARED_BUFFER_ACCESS : int {};
// A hint for a view in the background, carried by slots 119 and 120. Those two fill the gap
// between the eighteenth interface and the twentieth, whose get_FrameId must be slot 121.
enum COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL : int {};
// Flags: where a request comes from, for the request filters that name it.
enum COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS : unsigned {
  // No source selected, so a filter given this value would match nothing. It is the starting value
  // when flags are collected one by one.
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_NONE = 0,
  // Flags combine with |, and the result is a plain unsigned that needs a static_cast back to this
  // type. Documents and service workers together are 0x1 | 0x4 = 0x5, which leaves shared workers
  // out.
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT = 0x1,  // frames of any origin, dedicated workers
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SHARED_WORKER = 0x2,
  // A service worker can outlive the page that registered it and can fetch without one, so its
  // requests may not belong to any document now shown in the view.
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SERVICE_WORKER = 0x4,
  // This value is why the enumeration has an unsigned base: 0xFFFFFFFF does not fit in an int, and
  // the initializer would not compile. Setting all 32 bits also covers sources that get their own
  // bit later. A removal has to repeat the same URI, context and source kinds as the filter it
  // undoes.
  COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL = 0xFFFFFFFF,
};

// Parameter types of methods this program never calls.
struct ICoreWebView2AcceleratorKeyPressedEventHandler;
// A bare name is enough for a pointer parameter, as pointers have the same size whatever they
// point to. The limit is that nothing can be called through it, not even Release, and no class can
// derive from it. To use such an interface, declare it with its identifier and all its methods in
// vtable order.
struct ICoreWebView2BasicAuthenticationRequestedEventHandler;
// Completed at the end of the header with Invoke at slot 3, so a handler class can derive from it.
// It is named early because ICoreWebView2Environment5 takes a pointer to it at slot 12.
struct ICoreWebView2BrowserProcessExitedEventHandler;
// Appears twice, in slot 9 of the third environment interface and slot 22 of the tenth.
// Composition hosting draws into a visual tree of the host instead of a child window and has a
// controller type of its own, so this handler cannot stand in for the ordinary controller handler.
struct ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler;
struct ICoreWebView2PointerInfo;
// Returned by get_ServerCertificate at slot 5 of the certificate-error arguments. A decision made
// from the error status and the request URI does not need it, and a caller that did fetch it would
// own a reference it cannot release through this bare name.
struct ICoreWebView2Certificate;
// Taken by slot 108, which is also the last slot of ICoreWebView2_14. The clearing is
// asynchronous, so code that relies on remembered choices being gone has to wait for this handler.
struct ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler;
// For servers that ask the client to identify itself, which is a different event from a bad server
// certificate. It takes slot 77, and with 78 fills ICoreWebView2_5.
struct ICoreWebView2ClientCertificateRequestedEventHandler;
struct ICoreWebView2ContextMenuRequestedEventHandler;
// Would be handed out by slot 66 of ICoreWebView2_2. That slot comes right before get_Environment
// at 67, so dropping the method would make a request for the environment return a cookie manager
// instead.
struct ICoreWebView2CookieManager;
struct ICoreWebView2DOMContentLoadedEventHandler;
// One of three progress events on a download operation, at slots 3, 5 and 7, with their removal in
// between. Together they move get_Uri to slot 9, so all six declarations are needed just to read
// where a download comes from.
struct ICoreWebView2BytesReceivedChangedEventHandler;
struct ICoreWebView2EstimatedEndTimeChangedEventHandler;
struct ICoreWebView2StateChangedEventHandler;
struct ICoreWebView2FrameCreatedEventHandler;
struct ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler;
struct ICoreWebView2IsDocumentPlayingAudioChangedEventHandler;
struct ICoreWebView2IsMutedChangedEventHandler;
// Created by slot 14 of the sixth environment interface and passed to the printing methods at
// slots 80, 113 and 115. The view methods accept a null pointer for it and then print with default
// settings.
struct ICoreWebView2PrintSettings;
struct ICoreWebView2ProcessInfosChangedEventHandler;
struct ICoreWebView2PrintToPdfCompletedHandler;
// Would give access to the profile shared by views of the same user data and profile name. A
// change made through it could thus affect other windows, unlike a change to one view's settings
// object.
struct ICoreWebView2Profile;
struct ICoreWebView2RasterizationScaleChangedEventHandler;
struct ICoreWebView2StatusBarTextChangedEventHandler;
// Suspending is a request with a later answer, and the runtime grants it only to a view that is
// hidden. Making the view visible again resumes it.
struct ICoreWebView2TrySuspendCompletedHandler;
struct ICoreWebView2WebResourceResponseReceivedEventHandler;
// Shared by slot 36 and by the session variant at slot 99. Both deliver their answer as JSON text,
// so the two methods differ only in the extra session id at the front.
struct ICoreWebView2CallDevToolsProtocolMethodCompletedHandler;
struct ICoreWebView2CapturePreviewCompletedHandler;
// Completed further down, so it can be implemented and registered at slot 9 of the web view. Its
// event comes after NavigationStarting and before NavigationCompleted, and get_NavigationId links
// the three for one load.
struct ICoreWebView2ContentLoadingEventHandler;
struct ICoreWebView2DevToolsProtocolEventReceiver;
struct ICoreWebView2DocumentTitleChangedEventHandler;
// Used for both GotFocus and LostFocus, at slots 15 and 17. One object registered for both could
// not tell from the type of its arguments which of them happened.
struct ICoreWebView2FocusChangedEventHandler;
struct ICoreWebView2HistoryChangedEventHandler;
struct ICoreWebView2MoveFocusRequestedEventHandler;
// Raised when a newer runtime has been installed while this environment still runs the older one.
// The running version does not change: the views have to be closed and a new environment created
// to pick up the update.
struct ICoreWebView2NewBrowserVersionAvailableEventHandler;
// Completed below with a single GetIterator method. It is needed early because extended process
// information and the failure arguments both return it. Unlike the process collections it has no
// count or index, so callers have to walk it with the iterator.
struct ICoreWebView2FrameInfoCollection;
struct ICoreWebView2ScriptDialogOpeningEventHandler;
struct ICoreWebView2SourceChangedEventHandler;
struct ICoreWebView2ZoomFactorChangedEventHandler;
struct ICoreWebView2FaviconChangedEventHandler;
struct ICoreWebView2GetFaviconCompletedHandler;
struct ICoreWebView2PrintCompletedHandler;
struct ICoreWebView2PrintToPdfStreamCompletedHandler;
// Memory visible to both host and page, created by slot 24 of the twelfth environment interface
// and posted with slot 116 of the view. The size parameter is a UINT64, so passing a 32-bit value
// through a wrongly typed declaration would break the call.
struct ICoreWebView2SharedBuffer;
struct ICoreWebView2LaunchingExternalUriSchemeEventHandler;
// Unlike the plain script handler, the result of ExecuteScriptWithResult is an object that can
// also describe an exception. The plain handler further down receives JSON text only.
struct ICoreWebView2ExecuteScriptWithResultCompletedHandler;
struct ICoreWebView2ContextMenuItem;
// Carries the profile name and private mode to the two creation methods at slots 21 and 22 of the
// tenth environment interface. The plain method at slot 3 takes no options and so uses the
// environment's defaults.
struct ICoreWebView2ControllerOptions;

// From here on the names are completed below, but the interfaces refer to each other in circles:
// the controller returns the view, and the view registers handlers that receive the view. Only
// early declarations break that circle. get_CoreWebView2 returns this first interface, so reaching
// slot 123 needs a query for ICoreWebView2_22; a cast would skip the check that the runtime has
// that slot.
struct ICoreWebView2;
// Places the view in its window, while the page itself is driven through ICoreWebView2. Call Close
// when the window goes away; afterwards calls on the view fail. put_Bounds takes a RECT by value,
// so changing the declaration to a pointer or reference of the host's liking must not happen even
// where the generated call looks alike.
struct ICoreWebView2Controller;
// The root object. Views made from the same environment share a browser process and user data
// folder, and a response for a resource request has to be created here before it can be set on the
// event.
struct ICoreWebView2Environment;
struct ICoreWebView2ProcessInfo;
// Read get_Count first, then ask for indexes from 0 up to count - 1. The count is an unsigned
// UINT, so a loop written as i <= count - 1 runs away when the list is empty. The list is a
// snapshot: a process in it may have ended by the time it is looked at.
struct ICoreWebView2ProcessInfoCollection;
// The same handler type serves slot 7 for the main frame and slot 17 for nested frames, and its
// arguments do not say which. Registering separate objects keeps the two apart. The arguments
// offer no GetDeferral, so put_Cancel must be called before Invoke returns.
struct ICoreWebView2NavigationStartingEventHandler;
// If the handler neither sets Handled nor supplies a NewWindow, the runtime opens a popup window
// of its own. Creating a view for put_NewWindow is asynchronous, so take a deferral, create the
// controller, set the new view and then call Complete. That view must come from the same
// environment and must not have been navigated before.
struct ICoreWebView2NewWindowRequestedEventHandler;
// The first arguments give kind, origin URI and state. Whether the answer is remembered can be
// changed only on the third interface, reached by a query, so on an older runtime the default of
// remembering stands.
struct ICoreWebView2PermissionRequestedEventHandler;
struct ICoreWebView2ProcessFailedEventHandler;
// Raised for failed loads as well as good ones, so get_IsSuccess decides. With several loads close
// together, compare get_NavigationId with the id kept from NavigationStarting; otherwise the end
// of a replaced load can be taken for that of the current one.
struct ICoreWebView2NavigationCompletedEventHandler;
// Raised while the request is waiting for a decision. It concerns resources of the page too, not
// just the document, so get_RequestUri need not be the address shown in the view.
struct ICoreWebView2ServerCertificateErrorDetectedEventHandler;
// Its Invoke receives the id of the script, which slot 28 needs to remove it again. The string is
// borrowed for the duration of the call and must be copied to be kept. Start the first navigation
// only after this handler has run, or the first document may load without the script.
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler;
// Invoke runs later, on the thread that asked, and only while that thread pumps messages; blocking
// it to wait would deadlock. Check errorCode before touching the controller, which may be null on
// failure. The pointer is borrowed, so it needs AddRef to live beyond the call.
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
// Every switch is a BOOL, a four-byte int, not a one-byte C++ bool. The values of WebViewSettings
// spread over several versions: scripts use slot 4 and the error page slot 20 of the first
// interface, pinch zoom needs the fifth, swipe navigation the sixth and drag regions the ninth. A
// change to the script switch counts from the next navigation on.
struct ICoreWebView2Settings;
// Keeps an event open after Invoke has returned. Each path that takes one must reach Complete,
// also on errors, or the page keeps waiting for its window, permission or resource. Answers belong
// on the argument object before Complete, which is what makes the runtime read them.
struct ICoreWebView2Deferral;
// Its slots are not in the order of the response headers: GetHeader is 3 and Contains 5 here,
// while there AppendHeader is 3, Contains 4 and GetHeader 5. Returned strings are allocated for
// the caller, who frees them with CoTaskMemFree, as with the other LPWSTR* results in this header.
struct ICoreWebView2HttpRequestHeaders;
// get_Source gives the URI of the sending document and should be compared before the message is
// acted on, as a view may have navigated elsewhere. TryGetWebMessageAsString succeeds only if the
// page posted a string; for an object it returns an error, and get_WebMessageAsJson has to be
// used.
struct ICoreWebView2WebMessageReceivedEventHandler;
// Registering this handler at slot 55 does nothing by itself: requests arrive only if a filter
// added at slot 57, or at slot 123 with source kinds, matches them. If Invoke sets no response and
// takes no deferral, the request goes on to the network as usual.
struct ICoreWebView2WebResourceRequestedEventHandler;
// Created by CreateWebResourceResponse on the environment and attached with put_Response. The
// headers parameter is one string with a line break between headers, so a value containing a line
// break would start a new header.
struct ICoreWebView2WebResourceResponse;
// Obtained from the event, or built with slot 8 of the second environment interface and sent with
// slot 63 of the second view interface. The latter pair is the way to navigate with a POST body or
// extra headers, which Navigate cannot do.
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2HttpResponseHeaders;
// Walks headers as: test get_HasCurrentHeader, read GetCurrentHeader, then MoveNext until it
// reports false. For two headers MoveNext gives true and then false. An empty list has no current
// header at the start, so the test must come first. Here the read is slot 3 and the test slot 4;
// the frame iterator has them the other way round.
struct ICoreWebView2HttpHeadersCollectionIterator;
// Only a notification: the runtime does not destroy the host's window, so a handler that does
// nothing leaves it open.
struct ICoreWebView2WindowCloseRequestedEventHandler;
// Read get_HasPosition before left and top, and get_HasSize before the size, since the numbers
// mean nothing when the page did not give them. Height is slot 7 and width slot 8, against the
// usual order; swapping them compiles without complaint because both are UINT32 pointers.
struct ICoreWebView2WindowFeatures;
// Handled hides the runtime's download dialog but lets the download run, while Cancel stops it. A
// path set with put_ResultFilePath has to be absolute and include the file name. To ask the user
// first, take a deferral so the download does not begin with the default path.
struct ICoreWebView2DownloadStartingEventHandler;
// The event reports a change but not its direction, so the handler reads slot 54 from the sender
// and sizes the window to match. Reading the present value, instead of flipping a stored flag,
// stays right even if a change was missed.
struct ICoreWebView2ContainsFullScreenElementChangedEventHandler;
// The result is JSON text, not the bare value: a script that yields the string abc arrives as five
// characters, quotes included, and one that yields undefined arrives as null in text form. A
// script that throws also gives that null text, so an exception cannot be told from an empty
// result here.
struct ICoreWebView2ExecuteScriptCompletedHandler;

// ---- Environment and its options -------------------------------------------------------------

QV_COM_INTERFACE(ICoreWebView2Environment, IUnknown, "b96d755e-0319-4e92-a296-23436f46a1fc")
QV_COM_METHOD(3, CreateCoreWebView2Controller,
              (HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler))
QV_COM_METHOD(4, CreateWebResourceResponse,
              (IStream * content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers,
               ICoreWebView2WebResourceResponse** response))
QV_COM_METHOD(5, get_BrowserVersionString, (LPWSTR * versionInfo))
QV_COM_METHOD(6, add_NewBrowserVersionAvailable,
              (ICoreWebView2NewBrowserVersionAvailableEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(7, remove_NewBrowserVersionAvailable, (EventRegistrationToken token))
QV_COM_END(ICoreWebView2Environment, 8)

// Each later environment interface continues the previous one's vtable; the fifth reports the end of
// the environment's browser process.
QV_COM_INTERFACE(ICoreWebView2Environment2, ICoreWebView2Environment, "41f3632b-5ef4-404f-ad82-2d606c5a9a21")
QV_COM_METHOD(8, CreateWebResourceRequest,
              (LPCWSTR uri, LPCWSTR Method, IStream* postData, LPCWSTR Headers,
               ICoreWebView2WebResourceRequest** value))
QV_COM_END(ICoreWebView2Environment2, 9)

QV_COM_INTERFACE(ICoreWebView2Environment3, ICoreWebView2Environment2, "80a22ae3-be7c-4ce2-afe1-5a50056cdeeb")
QV_COM_METHOD(9, CreateCoreWebView2CompositionController,
              (HWND ParentWindow, ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* handler))
QV_COM_METHOD(10, CreateCoreWebView2PointerInfo, (ICoreWebView2PointerInfo * *value))
QV_COM_END(ICoreWebView2Environment3, 11)

QV_COM_INTERFACE(ICoreWebView2Environment4, ICoreWebView2Environment3, "20944379-6dcf-41d6-a0a0-abc0fc50de0d")
QV_COM_METHOD(11, GetAutomationProviderForWindow, (HWND hwnd, IUnknown** value))
QV_COM_END(ICoreWebView2Environment4, 12)

QV_COM_INTERFACE(ICoreWebView2Environment5, ICoreWebView2Environment4, "319e423d-e0d7-4b8d-9254-ae9475de9b17")
QV_COM_METHOD(12, add_BrowserProcessExited,
              (ICoreWebView2BrowserProcessExitedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(13, remove_BrowserProcessExited, (EventRegistrationToken token))
QV_COM_END(ICoreWebView2Environment5, 14)

QV_COM_INTERFACE(ICoreWebView2Environment6, ICoreWebView2Environment5, "e59ee362-acbd-4857-9a8e-d3644d9459a9")
QV_COM_METHOD(14, CreatePrintSettings, (ICoreWebView2PrintSettings * *printSettings))
QV_COM_END(ICoreWebView2Environment6, 15)

QV_COM_INTERFACE(ICoreWebView2Environment7, ICoreWebView2Environment6, "43c22296-3bbd-43a4-9c00-5c0df6dd29a2")
QV_COM_METHOD(15, get_UserDataFolder, (LPWSTR * value))
QV_COM_END(ICoreWebView2Environment7, 16)

// The eighth lists the environment's processes, each with its id and kind.
QV_COM_INTERFACE(ICoreWebView2Environment8, ICoreWebView2Environment7, "d6eb91dd-c3d2-45e5-bd29-6dc2bc4de9cf")
QV_COM_METHOD(16, add_ProcessInfosChanged,
              (ICoreWebView2ProcessInfosChangedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(17, remove_ProcessInfosChanged, (EventRegistrationToken token))
QV_COM_METHOD(18, GetProcessInfos, (ICoreWebView2ProcessInfoCollection * *value))
QV_COM_END(ICoreWebView2Environment8, 19)

QV_COM_INTERFACE(ICoreWebView2ProcessInfo, IUnknown, "84fa7612-3f3d-4fbf-889d-fad000492d72")
QV_COM_METHOD(3, get_ProcessId, (INT32 * value))
QV_COM_METHOD(4, get_Kind, (COREWEBVIEW2_PROCESS_KIND * kind))
QV_COM_END(ICoreWebView2ProcessInfo, 5)

QV_COM_INTERFACE(ICoreWebView2ProcessInfoCollection, IUnknown, "402b99cd-a0cc-4fa5-b7a5-51d86a1d2339")
QV_COM_METHOD(3, get_Count, (UINT * count))
QV_COM_METHOD(4, GetValueAtIndex, (UINT index, ICoreWebView2ProcessInfo** processInfo))
QV_COM_END(ICoreWebView2ProcessInfoCollection, 5)

QV_COM_INTERFACE(ICoreWebView2Environment9, ICoreWebView2Environment8, "f06f41bf-4b5a-49d8-b9f6-fa16cd29f274")
QV_COM_METHOD(19, CreateContextMenuItem,
              (LPCWSTR label, IStream* iconStream, COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND kind,
               ICoreWebView2ContextMenuItem** value))
QV_COM_END(ICoreWebView2Environment9, 20)

QV_COM_INTERFACE(ICoreWebView2Environment10, ICoreWebView2Environment9, "ee0eb9df-6f12-46ce-b53f-3f47b9c928e0")
QV_COM_METHOD(20, CreateCoreWebView2ControllerOptions, (ICoreWebView2ControllerOptions * *options))
QV_COM_METHOD(21, CreateCoreWebView2ControllerWithOptions,
              (HWND parentWindow, ICoreWebView2ControllerOptions* options,
               ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler))
QV_COM_METHOD(22, CreateCoreWebView2CompositionControllerWithOptions,
              (HWND parentWindow, ICoreWebView2ControllerOptions* options,
               ICoreWebView2CreateCoreWebView2CompositionControllerCompletedHandler* handler))
QV_COM_END(ICoreWebView2Environment10, 23)

QV_COM_INTERFACE(ICoreWebView2Environment11, ICoreWebView2Environment10, "f0913dc6-a0ec-42ef-9805-91dff3a2966a")
QV_COM_METHOD(23, get_FailureReportFolderPath, (LPWSTR * value))
QV_COM_END(ICoreWebView2Environment11, 24)

QV_COM_INTERFACE(ICoreWebView2Environment12, ICoreWebView2Environment11, "f503db9b-739f-48dd-b151-fdfcf253f54e")
QV_COM_METHOD(24, CreateSharedBuffer, (UINT64 size, ICoreWebView2SharedBuffer** value))
QV_COM_END(ICoreWebView2Environment12, 25)

struct ICoreWebView2GetProcessExtendedInfosCompletedHandler;

// The thirteenth lists the processes with the frames each one serves, answered later.
QV_COM_INTERFACE(ICoreWebView2Environment13, ICoreWebView2Environment12, "af641f58-72b2-11ee-b962-0242ac120002")
QV_COM_METHOD(25, GetProcessExtendedInfos, (ICoreWebView2GetProcessExtendedInfosCompletedHandler * handler))
QV_COM_END(ICoreWebView2Environment13, 26)

QV_COM_INTERFACE(ICoreWebView2FrameInfo, IUnknown, "da86b8a1-bdf3-4f11-9955-528cefa59727")
QV_COM_METHOD(3, get_Name, (LPWSTR * value))
QV_COM_METHOD(4, get_Source, (LPWSTR * value))
QV_COM_END(ICoreWebView2FrameInfo, 5)

// A frame's id is the one ICoreWebView2_20::get_FrameId gives for a view's main frame; it is set only in
// a process's frame list.
QV_COM_INTERFACE(ICoreWebView2FrameInfo2, ICoreWebView2FrameInfo, "56f85cfa-72c4-11ee-b962-0242ac120002")
QV_COM_METHOD(5, get_ParentFrameInfo, (ICoreWebView2FrameInfo * *frameInfo))
QV_COM_METHOD(6, get_FrameId, (UINT32 * id))
QV_COM_METHOD(7, get_FrameKind, (COREWEBVIEW2_FRAME_KIND * kind))
QV_COM_END(ICoreWebView2FrameInfo2, 8)

QV_COM_INTERFACE(ICoreWebView2FrameInfoCollectionIterator, IUnknown, "1bf89e2d-1b2b-4629-b28f-05099b41bb03")
QV_COM_METHOD(3, get_HasCurrent, (BOOL * hasCurrent))
QV_COM_METHOD(4, GetCurrent, (ICoreWebView2FrameInfo * *frameInfo))
QV_COM_METHOD(5, MoveNext, (BOOL * hasNext))
QV_COM_END(ICoreWebView2FrameInfoCollectionIterator, 6)

QV_COM_INTERFACE(ICoreWebView2FrameInfoCollection, IUnknown, "8f834154-d38e-4d90-affb-6800a7272839")
QV_COM_METHOD(3, GetIterator, (ICoreWebView2FrameInfoCollectionIterator * *iterator))
QV_COM_END(ICoreWebView2FrameInfoCollection, 4)

QV_COM_INTERFACE(ICoreWebView2ProcessExtendedInfo, IUnknown, "af4c4c2e-45db-11ee-be56-0242ac120002")
QV_COM_METHOD(3, get_ProcessInfo, (ICoreWebView2ProcessInfo * *processInfo))
QV_COM_METHOD(4, get_AssociatedFrameInfos, (ICoreWebView2FrameInfoCollection * *frames))
QV_COM_END(ICoreWebView2ProcessExtendedInfo, 5)

QV_COM_INTERFACE(ICoreWebView2ProcessExtendedInfoCollection, IUnknown, "32efa696-407a-11ee-be56-0242ac120002")
QV_COM_METHOD(3, get_Count, (UINT * count))
QV_COM_METHOD(4, GetValueAtIndex, (UINT index, ICoreWebView2ProcessExtendedInfo** processInfo))
QV_COM_END(ICoreWebView2ProcessExtendedInfoCollection, 5)

QV_COM_INTERFACE(ICoreWebView2GetProcessExtendedInfosCompletedHandler, IUnknown,
                 "f45e55aa-3bc2-11ee-be56-0242ac120002")
QV_COM_METHOD(3, Invoke, (HRESULT errorCode, ICoreWebView2ProcessExtendedInfoCollection* value))
QV_COM_END(ICoreWebView2GetProcessExtendedInfosCompletedHandler, 4)

QV_COM_INTERFACE(ICoreWebView2BrowserProcessExitedEventArgs, IUnknown, "1f00663f-af8c-4782-9cdd-dd01c52e34cb")
QV_COM_METHOD(3, get_BrowserProcessExitKind, (COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND * value))
QV_COM_METHOD(4, get_BrowserProcessId, (UINT32 * value))
QV_COM_END(ICoreWebView2BrowserProcessExitedEventArgs, 5)

QV_COM_INTERFACE(ICoreWebView2EnvironmentOptions, IUnknown, "2fde08a8-1e9a-4766-8c05-95a9ceb9d1c5")
QV_COM_METHOD(3, get_AdditionalBrowserArguments, (LPWSTR * value))
QV_COM_METHOD(4, put_AdditionalBrowserArguments, (LPCWSTR value))
QV_COM_METHOD(5, get_Language, (LPWSTR * value))
QV_COM_METHOD(6, put_Language, (LPCWSTR value))
QV_COM_METHOD(7, get_TargetCompatibleBrowserVersion, (LPWSTR * value))
QV_COM_METHOD(8, put_TargetCompatibleBrowserVersion, (LPCWSTR value))
QV_COM_METHOD(9, get_AllowSingleSignOnUsingOSPrimaryAccount, (BOOL * allow))
QV_COM_METHOD(10, put_AllowSingleSignOnUsingOSPrimaryAccount, (BOOL allow))
QV_COM_END(ICoreWebView2EnvironmentOptions, 11)

QV_COM_INTERFACE(ICoreWebView2EnvironmentOptions6, IUnknown, "57d29cc3-c84f-42a0-b0e2-effbd5e179de")
QV_COM_METHOD(3, get_AreBrowserExtensionsEnabled, (BOOL * value))
QV_COM_METHOD(4, put_AreBrowserExtensionsEnabled, (BOOL value))
QV_COM_END(ICoreWebView2EnvironmentOptions6, 5)

// ---- Controller ------------------------------------------------------------------------------

QV_COM_INTERFACE(ICoreWebView2Controller, IUnknown, "4d00c0d1-9434-4eb6-8078-8697a560334f")
QV_COM_METHOD(3, get_IsVisible, (BOOL * isVisible))
QV_COM_METHOD(4, put_IsVisible, (BOOL isVisible))
QV_COM_METHOD(5, get_Bounds, (RECT * bounds))
QV_COM_METHOD(6, put_Bounds, (RECT bounds))
QV_COM_METHOD(7, get_ZoomFactor, (double* zoomFactor))
QV_COM_METHOD(8, put_ZoomFactor, (double zoomFactor))
QV_COM_METHOD(9, add_ZoomFactorChanged,
              (ICoreWebView2ZoomFactorChangedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(10, remove_ZoomFactorChanged, (EventRegistrationToken token))
QV_COM_METHOD(11, SetBoundsAndZoomFactor, (RECT bounds, double zoomFactor))
QV_COM_METHOD(12, MoveFocus, (COREWEBVIEW2_MOVE_FOCUS_REASON reason))
QV_COM_METHOD(13, add_MoveFocusRequested,
              (ICoreWebView2MoveFocusRequestedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(14, remove_MoveFocusRequested, (EventRegistrationToken token))
QV_COM_METHOD(15, add_GotFocus, (ICoreWebView2FocusChangedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(16, remove_GotFocus, (EventRegistrationToken token))
QV_COM_METHOD(17, add_LostFocus, (ICoreWebView2FocusChangedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(18, remove_LostFocus, (EventRegistrationToken token))
QV_COM_METHOD(19, add_AcceleratorKeyPressed,
              (ICoreWebView2AcceleratorKeyPressedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(20, remove_AcceleratorKeyPressed, (EventRegistrationToken token))
QV_COM_METHOD(21, get_ParentWindow, (HWND * parentWindow))
QV_COM_METHOD(22, put_ParentWindow, (HWND parentWindow))
QV_COM_METHOD(23, NotifyParentWindowPositionChanged, ())
QV_COM_METHOD(24, Close, ())
QV_COM_METHOD(25, get_CoreWebView2, (ICoreWebView2 * *coreWebView2))
QV_COM_END(ICoreWebView2Controller, 26)

// Later controllers: each number extends the one before; AllowExternalDrop is the fourth's.

QV_COM_INTERFACE(ICoreWebView2Controller2, ICoreWebView2Controller, "c979903e-d4ca-4228-92eb-47ee3fa96eab")
QV_COM_METHOD(26, get_DefaultBackgroundColor, (COREWEBVIEW2_COLOR* value))
QV_COM_METHOD(27, put_DefaultBackgroundColor, (COREWEBVIEW2_COLOR value))
QV_COM_END(ICoreWebView2Controller2, 28)

QV_COM_INTERFACE(ICoreWebView2Controller3, ICoreWebView2Controller2, "f9614724-5d2b-41dc-aef7-73d62b51543b")
QV_COM_METHOD(28, get_RasterizationScale, (double* scale))
QV_COM_METHOD(29, put_RasterizationScale, (double scale))
QV_COM_METHOD(30, get_ShouldDetectMonitorScaleChanges, (BOOL* value))
QV_COM_METHOD(31, put_ShouldDetectMonitorScaleChanges, (BOOL value))
QV_COM_METHOD(32, add_RasterizationScaleChanged,
              (ICoreWebView2RasterizationScaleChangedEventHandler* eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(33, remove_RasterizationScaleChanged, (EventRegistrationToken token))
QV_COM_METHOD(34, get_BoundsMode, (COREWEBVIEW2_BOUNDS_MODE* boundsMode))
QV_COM_METHOD(35, put_BoundsMode, (COREWEBVIEW2_BOUNDS_MODE boundsMode))
QV_COM_END(ICoreWebView2Controller3, 36)

QV_COM_INTERFACE(ICoreWebView2Controller4, ICoreWebView2Controller3, "97d418d5-a426-4e49-a151-e1a10f327d9e")
QV_COM_METHOD(36, get_AllowExternalDrop, (BOOL* value))
QV_COM_METHOD(37, put_AllowExternalDrop, (BOOL value))
QV_COM_END(ICoreWebView2Controller4, 38)

// ---- The web view ----------------------------------------------------------------------------

QV_COM_INTERFACE(ICoreWebView2, IUnknown, "76eceacb-0462-4d94-ac83-423a6793775e")
QV_COM_METHOD(3, get_Settings, (ICoreWebView2Settings * *settings))
QV_COM_METHOD(4, get_Source, (LPWSTR * uri))
QV_COM_METHOD(5, Navigate, (LPCWSTR uri))
QV_COM_METHOD(6, NavigateToString, (LPCWSTR htmlContent))
QV_COM_METHOD(7, add_NavigationStarting,
              (ICoreWebView2NavigationStartingEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(8, remove_NavigationStarting, (EventRegistrationToken token))
QV_COM_METHOD(9, add_ContentLoading,
              (ICoreWebView2ContentLoadingEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(10, remove_ContentLoading, (EventRegistrationToken token))
QV_COM_METHOD(11, add_SourceChanged,
              (ICoreWebView2SourceChangedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(12, remove_SourceChanged, (EventRegistrationToken token))
QV_COM_METHOD(13, add_HistoryChanged,
              (ICoreWebView2HistoryChangedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(14, remove_HistoryChanged, (EventRegistrationToken token))
QV_COM_METHOD(15, add_NavigationCompleted,
              (ICoreWebView2NavigationCompletedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(16, remove_NavigationCompleted, (EventRegistrationToken token))
QV_COM_METHOD(17, add_FrameNavigationStarting,
              (ICoreWebView2NavigationStartingEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(18, remove_FrameNavigationStarting, (EventRegistrationToken token))
QV_COM_METHOD(19, add_FrameNavigationCompleted,
              (ICoreWebView2NavigationCompletedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(20, remove_FrameNavigationCompleted, (EventRegistrationToken token))
QV_COM_METHOD(21, add_ScriptDialogOpening,
              (ICoreWebView2ScriptDialogOpeningEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(22, remove_ScriptDialogOpening, (EventRegistrationToken token))
QV_COM_METHOD(23, add_PermissionRequested,
              (ICoreWebView2PermissionRequestedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(24, remove_PermissionRequested, (EventRegistrationToken token))
QV_COM_METHOD(25, add_ProcessFailed,
              (ICoreWebView2ProcessFailedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(26, remove_ProcessFailed, (EventRegistrationToken token))
QV_COM_METHOD(27, AddScriptToExecuteOnDocumentCreated,
              (LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler))
QV_COM_METHOD(28, RemoveScriptToExecuteOnDocumentCreated, (LPCWSTR id))
QV_COM_METHOD(29, ExecuteScript, (LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler))
QV_COM_METHOD(30, CapturePreview,
              (COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat, IStream* imageStream,
               ICoreWebView2CapturePreviewCompletedHandler* handler))
QV_COM_METHOD(31, Reload, ())
QV_COM_METHOD(32, PostWebMessageAsJson, (LPCWSTR webMessageAsJson))
QV_COM_METHOD(33, PostWebMessageAsString, (LPCWSTR webMessageAsString))
QV_COM_METHOD(34, add_WebMessageReceived,
              (ICoreWebView2WebMessageReceivedEventHandler * handler, EventRegistrationToken* token))
QV_COM_METHOD(35, remove_WebMessageReceived, (EventRegistrationToken token))
QV_COM_METHOD(36, CallDevToolsProtocolMethod,
              (LPCWSTR methodName, LPCWSTR parametersAsJson, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler))
QV_COM_METHOD(37, get_BrowserProcessId, (UINT32 * value))
QV_COM_METHOD(38, get_CanGoBack, (BOOL * canGoBack))
QV_COM_METHOD(39, get_CanGoForward, (BOOL * canGoForward))
QV_COM_METHOD(40, GoBack, ())
QV_COM_METHOD(41, GoForward, ())
QV_COM_METHOD(42, GetDevToolsProtocolEventReceiver,
              (LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver** receiver))
QV_COM_METHOD(43, Stop, ())
QV_COM_METHOD(44, add_NewWindowRequested,
              (ICoreWebView2NewWindowRequestedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(45, remove_NewWindowRequested, (EventRegistrationToken token))
QV_COM_METHOD(46, add_DocumentTitleChanged,
              (ICoreWebView2DocumentTitleChangedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(47, remove_DocumentTitleChanged, (EventRegistrationToken token))
QV_COM_METHOD(48, get_DocumentTitle, (LPWSTR * title))
QV_COM_METHOD(49, AddHostObjectToScript, (LPCWSTR name, VARIANT* object))
QV_COM_METHOD(50, RemoveHostObjectFromScript, (LPCWSTR name))
QV_COM_METHOD(51, OpenDevToolsWindow, ())
QV_COM_METHOD(52, add_ContainsFullScreenElementChanged,
              (ICoreWebView2ContainsFullScreenElementChangedEventHandler * eventHandler,
               EventRegistrationToken* token))
QV_COM_METHOD(53, remove_ContainsFullScreenElementChanged, (EventRegistrationToken token))
QV_COM_METHOD(54, get_ContainsFullScreenElement, (BOOL * containsFullScreenElement))
QV_COM_METHOD(55, add_WebResourceRequested,
              (ICoreWebView2WebResourceRequestedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(56, remove_WebResourceRequested, (EventRegistrationToken token))
QV_COM_METHOD(57, AddWebResourceRequestedFilter,
              (const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext))
QV_COM_METHOD(58, RemoveWebResourceRequestedFilter,
              (const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext))
QV_COM_METHOD(59, add_WindowCloseRequested,
              (ICoreWebView2WindowCloseRequestedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(60, remove_WindowCloseRequested, (EventRegistrationToken token))
QV_COM_END(ICoreWebView2, 61)

// Later web view interfaces, each extending the one before, up to the fourteenth's certificate-error
// event. Every method is declared so the slots of the ones called land right.

QV_COM_INTERFACE(ICoreWebView2_2, ICoreWebView2, "9e8f0cf8-e670-4b5e-b2bc-73e061e3184c")
QV_COM_METHOD(61, add_WebResourceResponseReceived,
              (ICoreWebView2WebResourceResponseReceivedEventHandler* eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(62, remove_WebResourceResponseReceived, (EventRegistrationToken token))
QV_COM_METHOD(63, NavigateWithWebResourceRequest, (ICoreWebView2WebResourceRequest* request))
QV_COM_METHOD(64, add_DOMContentLoaded,
              (ICoreWebView2DOMContentLoadedEventHandler* eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(65, remove_DOMContentLoaded, (EventRegistrationToken token))
QV_COM_METHOD(66, get_CookieManager, (ICoreWebView2CookieManager** cookieManager))
QV_COM_METHOD(67, get_Environment, (ICoreWebView2Environment** environment))
QV_COM_END(ICoreWebView2_2, 68)

QV_COM_INTERFACE(ICoreWebView2_3, ICoreWebView2_2, "a0d6df20-3b92-416d-aa0c-437a9c727857")
QV_COM_METHOD(68, TrySuspend, (ICoreWebView2TrySuspendCompletedHandler* handler))
QV_COM_METHOD(69, Resume, ())
QV_COM_METHOD(70, get_IsSuspended, (BOOL* isSuspended))
QV_COM_METHOD(71, SetVirtualHostNameToFolderMapping,
              (LPCWSTR hostName, LPCWSTR folderPath, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND accessKind))
QV_COM_METHOD(72, ClearVirtualHostNameToFolderMapping, (LPCWSTR hostName))
QV_COM_END(ICoreWebView2_3, 73)

QV_COM_INTERFACE(ICoreWebView2_4, ICoreWebView2_3, "20d02d59-6df2-42dc-bd06-f98a694b1302")
QV_COM_METHOD(73, add_FrameCreated,
              (ICoreWebView2FrameCreatedEventHandler* eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(74, remove_FrameCreated, (EventRegistrationToken token))
QV_COM_METHOD(75, add_DownloadStarting,
              (ICoreWebView2DownloadStartingEventHandler* eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(76, remove_DownloadStarting, (EventRegistrationToken token))
QV_COM_END(ICoreWebView2_4, 77)

QV_COM_INTERFACE(ICoreWebView2_5, ICoreWebView2_4, "bedb11b8-d63c-11eb-b8bc-0242ac130003")
QV_COM_METHOD(77, add_ClientCertificateRequested,
              (ICoreWebView2ClientCertificateRequestedEventHandler* eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(78, remove_ClientCertificateRequested, (EventRegistrationToken token))
QV_COM_END(ICoreWebView2_5, 79)

QV_COM_INTERFACE(ICoreWebView2_6, ICoreWebView2_5, "499aadac-d92c-4589-8a75-111bfc167795")
QV_COM_METHOD(79, OpenTaskManagerWindow, ())
QV_COM_END(ICoreWebView2_6, 80)

QV_COM_INTERFACE(ICoreWebView2_7, ICoreWebView2_6, "79c24d83-09a3-45ae-9418-487f32a58740")
QV_COM_METHOD(80, PrintToPdf,
              (LPCWSTR ResultFilePath, ICoreWebView2PrintSettings* printSettings,
               ICoreWebView2PrintToPdfCompletedHandler* handler))
QV_COM_END(ICoreWebView2_7, 81)

QV_COM_INTERFACE(ICoreWebView2_8, ICoreWebView2_7, "e9632730-6e1e-43ab-b7b8-7b2c9e62e094")
QV_COM_METHOD(81, add_IsMutedChanged,
              (ICoreWebView2IsMutedChangedEventHandler* eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(82, remove_IsMutedChanged, (EventRegistrationToken token))
QV_COM_METHOD(83, get_IsMuted, (BOOL* value))
QV_COM_METHOD(84, put_IsMuted, (BOOL value))
QV_COM_METHOD(85, add_IsDocumentPlayingAudioChanged,
              (ICoreWebView2IsDocumentPlayingAudioChangedEventHandler* eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(86, remove_IsDocumentPlayingAudioChanged, (EventRegistrationToken token))
QV_COM_METHOD(87, get_IsDocumentPlayingAudio, (BOOL* value))
QV_COM_END(ICoreWebView2_8, 88)

QV_COM_INTERFACE(ICoreWebView2_9, ICoreWebView2_8, "4d7b2eab-9fdc-468d-b998-a9260b5ed651")
QV_COM_METHOD(88, add_IsDefaultDownloadDialogOpenChanged,
              (ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler* handler, EventRegistrationToken* token))
QV_COM_METHOD(89, remove_IsDefaultDownloadDialogOpenChanged, (EventRegistrationToken token))
QV_COM_METHOD(90, get_IsDefaultDownloadDialogOpen, (BOOL* value))
QV_COM_METHOD(91, OpenDefaultDownloadDialog, ())
QV_COM_METHOD(92, CloseDefaultDownloadDialog, ())
QV_COM_METHOD(93, get_DefaultDownloadDialogCornerAlignment,
              (COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT* value))
QV_COM_METHOD(94, put_DefaultDownloadDialogCornerAlignment,
              (COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT value))
QV_COM_METHOD(95, get_DefaultDownloadDialogMargin, (POINT* value))
QV_COM_METHOD(96, put_DefaultDownloadDialogMargin, (POINT value))
QV_COM_END(ICoreWebView2_9, 97)

QV_COM_INTERFACE(ICoreWebView2_10, ICoreWebView2_9, "b1690564-6f5a-4983-8e48-31d1143fecdb")
QV_COM_METHOD(97, add_BasicAuthenticationRequested,
              (ICoreWebView2BasicAuthenticationRequestedEventHandler* eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(98, remove_BasicAuthenticationRequested, (EventRegistrationToken token))
QV_COM_END(ICoreWebView2_10, 99)

QV_COM_INTERFACE(ICoreWebView2_11, ICoreWebView2_10, "0be78e56-c193-4051-b943-23b460c08bdb")
QV_COM_METHOD(99, CallDevToolsProtocolMethodForSession,
              (LPCWSTR sessionId, LPCWSTR methodName, LPCWSTR parametersAsJson,
               ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler))
QV_COM_METHOD(100, add_ContextMenuRequested,
              (ICoreWebView2ContextMenuRequestedEventHandler* eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(101, remove_ContextMenuRequested, (EventRegistrationToken token))
QV_COM_END(ICoreWebView2_11, 102)

QV_COM_INTERFACE(ICoreWebView2_12, ICoreWebView2_11, "35d69927-bcfa-4566-9349-6b3e0d154cac")
QV_COM_METHOD(102, add_StatusBarTextChanged,
              (ICoreWebView2StatusBarTextChangedEventHandler* eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(103, remove_StatusBarTextChanged, (EventRegistrationToken token))
QV_COM_METHOD(104, get_StatusBarText, (LPWSTR* value))
QV_COM_END(ICoreWebView2_12, 105)

QV_COM_INTERFACE(ICoreWebView2_13, ICoreWebView2_12, "f75f09a8-667e-4983-88d6-c8773f315e84")
QV_COM_METHOD(105, get_Profile, (ICoreWebView2Profile** value))
QV_COM_END(ICoreWebView2_13, 106)

QV_COM_INTERFACE(ICoreWebView2_14, ICoreWebView2_13, "6daa4f10-4a90-4753-8898-77c5df534165")
QV_COM_METHOD(106, add_ServerCertificateErrorDetected,
              (ICoreWebView2ServerCertificateErrorDetectedEventHandler* eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(107, remove_ServerCertificateErrorDetected, (EventRegistrationToken token))
QV_COM_METHOD(108, ClearServerCertificateErrorActions,
              (ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler* handler))
QV_COM_END(ICoreWebView2_14, 109)

QV_COM_INTERFACE(ICoreWebView2_15, ICoreWebView2_14, "517b2d1d-7dae-4a66-a4f4-10352ffb9518")
QV_COM_METHOD(109, add_FaviconChanged,
              (ICoreWebView2FaviconChangedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(110, remove_FaviconChanged, (EventRegistrationToken token))
QV_COM_METHOD(111, get_FaviconUri, (LPWSTR * value))
QV_COM_METHOD(112, GetFavicon,
              (COREWEBVIEW2_FAVICON_IMAGE_FORMAT format, ICoreWebView2GetFaviconCompletedHandler* completedHandler))
QV_COM_END(ICoreWebView2_15, 113)

QV_COM_INTERFACE(ICoreWebView2_16, ICoreWebView2_15, "0eb34dc9-9f91-41e1-8639-95cd5943906b")
QV_COM_METHOD(113, Print, (ICoreWebView2PrintSettings * printSettings, ICoreWebView2PrintCompletedHandler* handler))
QV_COM_METHOD(114, ShowPrintUI, (COREWEBVIEW2_PRINT_DIALOG_KIND printDialogKind))
QV_COM_METHOD(115, PrintToPdfStream,
              (ICoreWebView2PrintSettings * printSettings, ICoreWebView2PrintToPdfStreamCompletedHandler* handler))
QV_COM_END(ICoreWebView2_16, 116)

QV_COM_INTERFACE(ICoreWebView2_17, ICoreWebView2_16, "702e75d4-fd44-434d-9d70-1a68a6b1192a")
QV_COM_METHOD(116, PostSharedBufferToScript,
              (ICoreWebView2SharedBuffer * sharedBuffer, COREWEBVIEW2_SHARED_BUFFER_ACCESS access,
               LPCWSTR additionalDataAsJson))
QV_COM_END(ICoreWebView2_17, 117)

QV_COM_INTERFACE(ICoreWebView2_18, ICoreWebView2_17, "7a626017-28be-49b2-b865-3ba2b3522d90")
QV_COM_METHOD(117, add_LaunchingExternalUriScheme,
              (ICoreWebView2LaunchingExternalUriSchemeEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(118, remove_LaunchingExternalUriScheme, (EventRegistrationToken token))
QV_COM_END(ICoreWebView2_18, 119)

QV_COM_INTERFACE(ICoreWebView2_19, ICoreWebView2_18, "6921f954-79b0-437f-a997-c85811897c68")
QV_COM_METHOD(119, get_MemoryUsageTargetLevel, (COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL * level))
QV_COM_METHOD(120, put_MemoryUsageTargetLevel, (COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL level))
QV_COM_END(ICoreWebView2_19, 121)

QV_COM_INTERFACE(ICoreWebView2_20, ICoreWebView2_19, "b4bc1926-7305-11ee-b962-0242ac120002")
QV_COM_METHOD(121, get_FrameId, (UINT32 * id))
QV_COM_END(ICoreWebView2_20, 122)

QV_COM_INTERFACE(ICoreWebView2_21, ICoreWebView2_20, "c4980dea-587b-43b9-8143-3ef3bf552d95")
QV_COM_METHOD(122, ExecuteScriptWithResult,
              (LPCWSTR javaScript, ICoreWebView2ExecuteScriptWithResultCompletedHandler* handler))
QV_COM_END(ICoreWebView2_21, 123)

// Request filters that also reach service and shared workers and frames of other origins.
QV_COM_INTERFACE(ICoreWebView2_22, ICoreWebView2_21, "db75dfc7-a857-4632-a398-6969dde26c0a")
QV_COM_METHOD(123, AddWebResourceRequestedFilterWithRequestSourceKinds,
              (LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext,
               COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds))
QV_COM_METHOD(124, RemoveWebResourceRequestedFilterWithRequestSourceKinds,
              (LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext,
               COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS requestSourceKinds))
QV_COM_END(ICoreWebView2_22, 125)

// ---- Settings: each number extends the one before --------------------------------------------

QV_COM_INTERFACE(ICoreWebView2Settings, IUnknown, "e562e4f0-d7fa-43ac-8d71-c05150499f00")
QV_COM_METHOD(3, get_IsScriptEnabled, (BOOL * isScriptEnabled))
QV_COM_METHOD(4, put_IsScriptEnabled, (BOOL isScriptEnabled))
QV_COM_METHOD(5, get_IsWebMessageEnabled, (BOOL * isWebMessageEnabled))
QV_COM_METHOD(6, put_IsWebMessageEnabled, (BOOL isWebMessageEnabled))
QV_COM_METHOD(7, get_AreDefaultScriptDialogsEnabled, (BOOL * areDefaultScriptDialogsEnabled))
QV_COM_METHOD(8, put_AreDefaultScriptDialogsEnabled, (BOOL areDefaultScriptDialogsEnabled))
QV_COM_METHOD(9, get_IsStatusBarEnabled, (BOOL * isStatusBarEnabled))
QV_COM_METHOD(10, put_IsStatusBarEnabled, (BOOL isStatusBarEnabled))
QV_COM_METHOD(11, get_AreDevToolsEnabled, (BOOL * areDevToolsEnabled))
QV_COM_METHOD(12, put_AreDevToolsEnabled, (BOOL areDevToolsEnabled))
QV_COM_METHOD(13, get_AreDefaultContextMenusEnabled, (BOOL * enabled))
QV_COM_METHOD(14, put_AreDefaultContextMenusEnabled, (BOOL enabled))
QV_COM_METHOD(15, get_AreHostObjectsAllowed, (BOOL * allowed))
QV_COM_METHOD(16, put_AreHostObjectsAllowed, (BOOL allowed))
QV_COM_METHOD(17, get_IsZoomControlEnabled, (BOOL * enabled))
QV_COM_METHOD(18, put_IsZoomControlEnabled, (BOOL enabled))
QV_COM_METHOD(19, get_IsBuiltInErrorPageEnabled, (BOOL * enabled))
QV_COM_METHOD(20, put_IsBuiltInErrorPageEnabled, (BOOL enabled))
QV_COM_END(ICoreWebView2Settings, 21)

QV_COM_INTERFACE(ICoreWebView2Settings2, ICoreWebView2Settings, "ee9a0f68-f46c-4e32-ac23-ef8cac224d2a")
QV_COM_METHOD(21, get_UserAgent, (LPWSTR * value))
QV_COM_METHOD(22, put_UserAgent, (LPCWSTR value))
QV_COM_END(ICoreWebView2Settings2, 23)

QV_COM_INTERFACE(ICoreWebView2Settings3, ICoreWebView2Settings2, "fdb5ab74-af33-4854-84f0-0a631deb5eba")
QV_COM_METHOD(23, get_AreBrowserAcceleratorKeysEnabled, (BOOL * value))
QV_COM_METHOD(24, put_AreBrowserAcceleratorKeysEnabled, (BOOL value))
QV_COM_END(ICoreWebView2Settings3, 25)

QV_COM_INTERFACE(ICoreWebView2Settings4, ICoreWebView2Settings3, "cb56846c-4168-4d53-b04f-03b6d6796ff2")
QV_COM_METHOD(25, get_IsPasswordAutosaveEnabled, (BOOL * value))
QV_COM_METHOD(26, put_IsPasswordAutosaveEnabled, (BOOL value))
QV_COM_METHOD(27, get_IsGeneralAutofillEnabled, (BOOL * value))
QV_COM_METHOD(28, put_IsGeneralAutofillEnabled, (BOOL value))
QV_COM_END(ICoreWebView2Settings4, 29)

QV_COM_INTERFACE(ICoreWebView2Settings5, ICoreWebView2Settings4, "183e7052-1d03-43a0-ab99-98e043b66b39")
QV_COM_METHOD(29, get_IsPinchZoomEnabled, (BOOL * value))
QV_COM_METHOD(30, put_IsPinchZoomEnabled, (BOOL value))
QV_COM_END(ICoreWebView2Settings5, 31)

QV_COM_INTERFACE(ICoreWebView2Settings6, ICoreWebView2Settings5, "11cb3acd-9bc8-43b8-83bf-f40753714f87")
QV_COM_METHOD(31, get_IsSwipeNavigationEnabled, (BOOL * value))
QV_COM_METHOD(32, put_IsSwipeNavigationEnabled, (BOOL value))
QV_COM_END(ICoreWebView2Settings6, 33)

QV_COM_INTERFACE(ICoreWebView2Settings7, ICoreWebView2Settings6, "488dc902-35ef-42d2-bc7d-94b65c4bc49c")
QV_COM_METHOD(33, get_HiddenPdfToolbarItems, (COREWEBVIEW2_PDF_TOOLBAR_ITEMS * value))
QV_COM_METHOD(34, put_HiddenPdfToolbarItems, (COREWEBVIEW2_PDF_TOOLBAR_ITEMS value))
QV_COM_END(ICoreWebView2Settings7, 35)

QV_COM_INTERFACE(ICoreWebView2Settings8, ICoreWebView2Settings7, "9e6b0e8f-86ad-4e81-8147-a9b5edb68650")
QV_COM_METHOD(35, get_IsReputationCheckingRequired, (BOOL * value))
QV_COM_METHOD(36, put_IsReputationCheckingRequired, (BOOL value))
QV_COM_END(ICoreWebView2Settings8, 37)

QV_COM_INTERFACE(ICoreWebView2Settings9, ICoreWebView2Settings8, "0528a73b-e92d-49f4-927a-e547dddaa37d")
QV_COM_METHOD(37, get_IsNonClientRegionSupportEnabled, (BOOL * value))
QV_COM_METHOD(38, put_IsNonClientRegionSupportEnabled, (BOOL value))
QV_COM_END(ICoreWebView2Settings9, 39)

// ---- Event arguments -------------------------------------------------------------------------

QV_COM_INTERFACE(ICoreWebView2NavigationStartingEventArgs, IUnknown, "5b495469-e119-438a-9b18-7604f25f2e49")
QV_COM_METHOD(3, get_Uri, (LPWSTR * uri))
QV_COM_METHOD(4, get_IsUserInitiated, (BOOL * isUserInitiated))
QV_COM_METHOD(5, get_IsRedirected, (BOOL * isRedirected))
QV_COM_METHOD(6, get_RequestHeaders, (ICoreWebView2HttpRequestHeaders * *requestHeaders))
QV_COM_METHOD(7, get_Cancel, (BOOL * cancel))
QV_COM_METHOD(8, put_Cancel, (BOOL cancel))
QV_COM_METHOD(9, get_NavigationId, (UINT64 * navigationId))
QV_COM_END(ICoreWebView2NavigationStartingEventArgs, 10)

QV_COM_INTERFACE(ICoreWebView2NewWindowRequestedEventArgs, IUnknown, "34acb11c-fc37-4418-9132-f9c21d1eafb9")
QV_COM_METHOD(3, get_Uri, (LPWSTR * uri))
QV_COM_METHOD(4, put_NewWindow, (ICoreWebView2 * newWindow))
QV_COM_METHOD(5, get_NewWindow, (ICoreWebView2 * *newWindow))
QV_COM_METHOD(6, put_Handled, (BOOL handled))
QV_COM_METHOD(7, get_Handled, (BOOL * handled))
QV_COM_METHOD(8, get_IsUserInitiated, (BOOL * isUserInitiated))
QV_COM_METHOD(9, GetDeferral, (ICoreWebView2Deferral * *deferral))
QV_COM_METHOD(10, get_WindowFeatures, (ICoreWebView2WindowFeatures * *value))
QV_COM_END(ICoreWebView2NewWindowRequestedEventArgs, 11)

QV_COM_INTERFACE(ICoreWebView2PermissionRequestedEventArgs, IUnknown, "973ae2ef-ff18-4894-8fb2-3c758f046810")
QV_COM_METHOD(3, get_Uri, (LPWSTR * uri))
QV_COM_METHOD(4, get_PermissionKind, (COREWEBVIEW2_PERMISSION_KIND * permissionKind))
QV_COM_METHOD(5, get_IsUserInitiated, (BOOL * isUserInitiated))
QV_COM_METHOD(6, get_State, (COREWEBVIEW2_PERMISSION_STATE * state))
QV_COM_METHOD(7, put_State, (COREWEBVIEW2_PERMISSION_STATE state))
QV_COM_METHOD(8, GetDeferral, (ICoreWebView2Deferral * *deferral))
QV_COM_END(ICoreWebView2PermissionRequestedEventArgs, 9)

QV_COM_INTERFACE(ICoreWebView2PermissionRequestedEventArgs2, ICoreWebView2PermissionRequestedEventArgs,
                 "74d7127f-9de6-4200-8734-42d6fb4ff741")
QV_COM_METHOD(9, get_Handled, (BOOL * handled))
QV_COM_METHOD(10, put_Handled, (BOOL handled))
QV_COM_END(ICoreWebView2PermissionRequestedEventArgs2, 11)

// Whether the answer is kept in the profile for the origin (the runtime's default), so the event is not
// raised again for it.
QV_COM_INTERFACE(ICoreWebView2PermissionRequestedEventArgs3, ICoreWebView2PermissionRequestedEventArgs2,
                 "e61670bc-3dce-4177-86d2-c629ae3cb6ac")
QV_COM_METHOD(11, get_SavesInProfile, (BOOL * value))
QV_COM_METHOD(12, put_SavesInProfile, (BOOL value))
QV_COM_END(ICoreWebView2PermissionRequestedEventArgs3, 13)

// What the page asked of a new window (window.open's features); a size under 100 is never reported.
QV_COM_INTERFACE(ICoreWebView2WindowFeatures, IUnknown, "5eaf559f-b46e-4397-8860-e422f287ff1e")
QV_COM_METHOD(3, get_HasPosition, (BOOL * value))
QV_COM_METHOD(4, get_HasSize, (BOOL * value))
QV_COM_METHOD(5, get_Left, (UINT32 * value))
QV_COM_METHOD(6, get_Top, (UINT32 * value))
QV_COM_METHOD(7, get_Height, (UINT32 * value))
QV_COM_METHOD(8, get_Width, (UINT32 * value))
QV_COM_METHOD(9, get_ShouldDisplayMenuBar, (BOOL * value))
QV_COM_METHOD(10, get_ShouldDisplayStatus, (BOOL * value))
QV_COM_METHOD(11, get_ShouldDisplayToolbar, (BOOL * value))
QV_COM_METHOD(12, get_ShouldDisplayScrollBars, (BOOL * value))
QV_COM_END(ICoreWebView2WindowFeatures, 13)

QV_COM_INTERFACE(ICoreWebView2ProcessFailedEventArgs, IUnknown, "8155a9a4-1474-4a86-8cae-151b0fa6b8ca")
QV_COM_METHOD(3, get_ProcessFailedKind, (COREWEBVIEW2_PROCESS_FAILED_KIND * value))
QV_COM_END(ICoreWebView2ProcessFailedEventArgs, 4)

QV_COM_INTERFACE(ICoreWebView2ProcessFailedEventArgs2, ICoreWebView2ProcessFailedEventArgs,
                 "4dab9422-46fa-4c3e-a5d2-41d2071d3680")
QV_COM_METHOD(4, get_Reason, (COREWEBVIEW2_PROCESS_FAILED_REASON * reason))
QV_COM_METHOD(5, get_ExitCode, (int* exitCode))
QV_COM_METHOD(6, get_ProcessDescription, (LPWSTR * processDescription))
QV_COM_METHOD(7, get_FrameInfosForFailedProcess, (ICoreWebView2FrameInfoCollection * *frames))
QV_COM_END(ICoreWebView2ProcessFailedEventArgs2, 8)

QV_COM_INTERFACE(ICoreWebView2NavigationCompletedEventArgs, IUnknown, "30d68b7d-20d9-4752-a9ca-ec8448fbb5c1")
QV_COM_METHOD(3, get_IsSuccess, (BOOL* isSuccess))
QV_COM_METHOD(4, get_WebErrorStatus, (COREWEBVIEW2_WEB_ERROR_STATUS* webErrorStatus))
QV_COM_METHOD(5, get_NavigationId, (UINT64* navigationId))
QV_COM_END(ICoreWebView2NavigationCompletedEventArgs, 6)

QV_COM_INTERFACE(ICoreWebView2NavigationCompletedEventArgs2, ICoreWebView2NavigationCompletedEventArgs,
                 "fdf8b738-ee1e-4db2-a329-8d7d7b74d792")
QV_COM_METHOD(6, get_HttpStatusCode, (int* value))
QV_COM_END(ICoreWebView2NavigationCompletedEventArgs2, 7)

QV_COM_INTERFACE(ICoreWebView2ContentLoadingEventArgs, IUnknown, "0c8a1275-9b6b-4901-87ad-70df25bafa6e")
QV_COM_METHOD(3, get_IsErrorPage, (BOOL* value))
QV_COM_METHOD(4, get_NavigationId, (UINT64* value))
QV_COM_END(ICoreWebView2ContentLoadingEventArgs, 5)

QV_COM_INTERFACE(ICoreWebView2ServerCertificateErrorDetectedEventArgs, IUnknown, "012193ed-7c13-48ff-969d-a84c1f432a14")
QV_COM_METHOD(3, get_ErrorStatus, (COREWEBVIEW2_WEB_ERROR_STATUS* value))
QV_COM_METHOD(4, get_RequestUri, (LPWSTR* value))
QV_COM_METHOD(5, get_ServerCertificate, (ICoreWebView2Certificate** value))
QV_COM_METHOD(6, get_Action, (COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION* value))
QV_COM_METHOD(7, put_Action, (COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION value))
QV_COM_METHOD(8, GetDeferral, (ICoreWebView2Deferral** deferral))
QV_COM_END(ICoreWebView2ServerCertificateErrorDetectedEventArgs, 9)

// A download that began, possibly from a top-level load (which then completes as aborted).
QV_COM_INTERFACE(ICoreWebView2DownloadOperation, IUnknown, "3d6b6cf2-afe1-44c7-a995-c65117714336")
QV_COM_METHOD(3, add_BytesReceivedChanged,
              (ICoreWebView2BytesReceivedChangedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(4, remove_BytesReceivedChanged, (EventRegistrationToken token))
QV_COM_METHOD(5, add_EstimatedEndTimeChanged,
              (ICoreWebView2EstimatedEndTimeChangedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(6, remove_EstimatedEndTimeChanged, (EventRegistrationToken token))
QV_COM_METHOD(7, add_StateChanged,
              (ICoreWebView2StateChangedEventHandler * eventHandler, EventRegistrationToken* token))
QV_COM_METHOD(8, remove_StateChanged, (EventRegistrationToken token))
QV_COM_METHOD(9, get_Uri, (LPWSTR * uri))
QV_COM_METHOD(10, get_ContentDisposition, (LPWSTR * contentDisposition))
QV_COM_METHOD(11, get_MimeType, (LPWSTR * mimeType))
QV_COM_METHOD(12, get_TotalBytesToReceive, (INT64 * totalBytesToReceive))
QV_COM_METHOD(13, get_BytesReceived, (INT64 * bytesReceived))
QV_COM_METHOD(14, get_EstimatedEndTime, (LPWSTR * estimatedEndTime))
QV_COM_METHOD(15, get_ResultFilePath, (LPWSTR * resultFilePath))
QV_COM_METHOD(16, get_State, (COREWEBVIEW2_DOWNLOAD_STATE * downloadState))
QV_COM_METHOD(17, get_InterruptReason, (COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON * interruptReason))
QV_COM_METHOD(18, Cancel, ())
QV_COM_METHOD(19, Pause, ())
QV_COM_METHOD(20, Resume, ())
QV_COM_METHOD(21, get_CanResume, (BOOL * canResume))
QV_COM_END(ICoreWebView2DownloadOperation, 22)

QV_COM_INTERFACE(ICoreWebView2DownloadStartingEventArgs, IUnknown, "e99bbe21-43e9-4544-a732-282764eafa60")
QV_COM_METHOD(3, get_DownloadOperation, (ICoreWebView2DownloadOperation * *downloadOperation))
QV_COM_METHOD(4, get_Cancel, (BOOL * cancel))
QV_COM_METHOD(5, put_Cancel, (BOOL cancel))
QV_COM_METHOD(6, get_ResultFilePath, (LPWSTR * resultFilePath))
QV_COM_METHOD(7, put_ResultFilePath, (LPCWSTR resultFilePath))
QV_COM_METHOD(8, get_Handled, (BOOL * handled))
QV_COM_METHOD(9, put_Handled, (BOOL handled))
QV_COM_METHOD(10, GetDeferral, (ICoreWebView2Deferral * *deferral))
QV_COM_END(ICoreWebView2DownloadStartingEventArgs, 11)

// ---- Resource requests on the program's own hosts, and their answers -----------------------------

QV_COM_INTERFACE(ICoreWebView2Deferral, IUnknown, "c10e7f7b-b585-46f0-a623-8befbf3e4ee0")
QV_COM_METHOD(3, Complete, ())
QV_COM_END(ICoreWebView2Deferral, 4)

QV_COM_INTERFACE(ICoreWebView2HttpHeadersCollectionIterator, IUnknown, "0702fc30-f43b-47bb-ab52-a42cb552ad9f")
QV_COM_METHOD(3, GetCurrentHeader, (LPWSTR * name, LPWSTR* value))
QV_COM_METHOD(4, get_HasCurrentHeader, (BOOL * hasCurrent))
QV_COM_METHOD(5, MoveNext, (BOOL * hasNext))
QV_COM_END(ICoreWebView2HttpHeadersCollectionIterator, 6)

QV_COM_INTERFACE(ICoreWebView2HttpRequestHeaders, IUnknown, "e86cac0e-5523-465c-b536-8fb9fc8c8c60")
QV_COM_METHOD(3, GetHeader, (LPCWSTR name, LPWSTR* value))
QV_COM_METHOD(4, GetHeaders, (LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value))
QV_COM_METHOD(5, Contains, (LPCWSTR name, BOOL* value))
QV_COM_METHOD(6, SetHeader, (LPCWSTR name, LPCWSTR value))
QV_COM_METHOD(7, RemoveHeader, (LPCWSTR name))
QV_COM_METHOD(8, GetIterator, (ICoreWebView2HttpHeadersCollectionIterator * *value))
QV_COM_END(ICoreWebView2HttpRequestHeaders, 9)

QV_COM_INTERFACE(ICoreWebView2HttpResponseHeaders, IUnknown, "03c5ff5a-9b45-4a88-881c-89a9f328619c")
QV_COM_METHOD(3, AppendHeader, (LPCWSTR name, LPCWSTR value))
QV_COM_METHOD(4, Contains, (LPCWSTR name, BOOL* value))
QV_COM_METHOD(5, GetHeader, (LPCWSTR name, LPWSTR* value))
QV_COM_METHOD(6, GetHeaders, (LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value))
QV_COM_METHOD(7, GetIterator, (ICoreWebView2HttpHeadersCollectionIterator * *value))
QV_COM_END(ICoreWebView2HttpResponseHeaders, 8)

QV_COM_INTERFACE(ICoreWebView2WebResourceRequest, IUnknown, "97055cd4-512c-4264-8b5f-e3f446cea6a5")
QV_COM_METHOD(3, get_Uri, (LPWSTR * uri))
QV_COM_METHOD(4, put_Uri, (LPCWSTR uri))
QV_COM_METHOD(5, get_Method, (LPWSTR * method))
QV_COM_METHOD(6, put_Method, (LPCWSTR method))
QV_COM_METHOD(7, get_Content, (IStream * *content))
QV_COM_METHOD(8, put_Content, (IStream * content))
QV_COM_METHOD(9, get_Headers, (ICoreWebView2HttpRequestHeaders * *headers))
QV_COM_END(ICoreWebView2WebResourceRequest, 10)

QV_COM_INTERFACE(ICoreWebView2WebResourceResponse, IUnknown, "aafcc94f-fa27-48fd-97df-830ef75aaec9")
QV_COM_METHOD(3, get_Content, (IStream * *content))
QV_COM_METHOD(4, put_Content, (IStream * content))
QV_COM_METHOD(5, get_Headers, (ICoreWebView2HttpResponseHeaders * *headers))
QV_COM_METHOD(6, get_StatusCode, (int* statusCode))
QV_COM_METHOD(7, put_StatusCode, (int statusCode))
QV_COM_METHOD(8, get_ReasonPhrase, (LPWSTR * reasonPhrase))
QV_COM_METHOD(9, put_ReasonPhrase, (LPCWSTR reasonPhrase))
QV_COM_END(ICoreWebView2WebResourceResponse, 10)

QV_COM_INTERFACE(ICoreWebView2WebResourceRequestedEventArgs, IUnknown, "453e667f-12c7-49d4-be6d-ddbe7956f57a")
QV_COM_METHOD(3, get_Request, (ICoreWebView2WebResourceRequest * *request))
QV_COM_METHOD(4, get_Response, (ICoreWebView2WebResourceResponse * *response))
QV_COM_METHOD(5, put_Response, (ICoreWebView2WebResourceResponse * response))
QV_COM_METHOD(6, GetDeferral, (ICoreWebView2Deferral * *deferral))
QV_COM_METHOD(7, get_ResourceContext, (COREWEBVIEW2_WEB_RESOURCE_CONTEXT * context))
QV_COM_END(ICoreWebView2WebResourceRequestedEventArgs, 8)

QV_COM_INTERFACE(ICoreWebView2WebMessageReceivedEventArgs, IUnknown, "0f99a40c-e962-4207-9e92-e3d542eff849")
QV_COM_METHOD(3, get_Source, (LPWSTR * value))
QV_COM_METHOD(4, get_WebMessageAsJson, (LPWSTR * value))
QV_COM_METHOD(5, TryGetWebMessageAsString, (LPWSTR * value))
QV_COM_END(ICoreWebView2WebMessageReceivedEventArgs, 6)

// ---- Handlers this program implements: one Invoke each ---------------------------------------

QV_COM_INTERFACE(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, IUnknown,
                 "4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d")
QV_COM_METHOD(3, Invoke, (HRESULT errorCode, ICoreWebView2Environment* result))
QV_COM_END(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 4)

QV_COM_INTERFACE(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, IUnknown,
                 "6c4819f3-c9b7-4260-8127-c9f5bde7f68c")
QV_COM_METHOD(3, Invoke, (HRESULT errorCode, ICoreWebView2Controller* result))
QV_COM_END(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 4)

QV_COM_INTERFACE(ICoreWebView2NavigationStartingEventHandler, IUnknown, "9adbe429-f36d-432b-9ddc-f8881fbd76e3")
QV_COM_METHOD(3, Invoke, (ICoreWebView2 * sender, ICoreWebView2NavigationStartingEventArgs* args))
QV_COM_END(ICoreWebView2NavigationStartingEventHandler, 4)

QV_COM_INTERFACE(ICoreWebView2NewWindowRequestedEventHandler, IUnknown, "d4c185fe-c81c-4989-97af-2d3fa7ab5651")
QV_COM_METHOD(3, Invoke, (ICoreWebView2 * sender, ICoreWebView2NewWindowRequestedEventArgs* args))
QV_COM_END(ICoreWebView2NewWindowRequestedEventHandler, 4)

QV_COM_INTERFACE(ICoreWebView2PermissionRequestedEventHandler, IUnknown, "15e1c6a3-c72a-4df3-91d7-d097fbec6bfd")
QV_COM_METHOD(3, Invoke, (ICoreWebView2 * sender, ICoreWebView2PermissionRequestedEventArgs* args))
QV_COM_END(ICoreWebView2PermissionRequestedEventHandler, 4)

QV_COM_INTERFACE(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, IUnknown,
                 "b99369f3-9b11-47b5-bc6f-8e7895fcea17")
QV_COM_METHOD(3, Invoke, (HRESULT errorCode, LPCWSTR result))
QV_COM_END(ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, 4)

QV_COM_INTERFACE(ICoreWebView2ExecuteScriptCompletedHandler, IUnknown, "49511172-cc67-4bca-9923-137112f4c4cc")
QV_COM_METHOD(3, Invoke, (HRESULT errorCode, LPCWSTR resultObjectAsJson))
QV_COM_END(ICoreWebView2ExecuteScriptCompletedHandler, 4)

QV_COM_INTERFACE(ICoreWebView2WebResourceRequestedEventHandler, IUnknown, "ab00b74c-15f1-4646-80e8-e76341d25d71")
QV_COM_METHOD(3, Invoke, (ICoreWebView2 * sender, ICoreWebView2WebResourceRequestedEventArgs* args))
QV_COM_END(ICoreWebView2WebResourceRequestedEventHandler, 4)

QV_COM_INTERFACE(ICoreWebView2WebMessageReceivedEventHandler, IUnknown, "57213f19-00e6-49fa-8e07-898ea01ecbd2")
QV_COM_METHOD(3, Invoke, (ICoreWebView2 * sender, ICoreWebView2WebMessageReceivedEventArgs* args))
QV_COM_END(ICoreWebView2WebMessageReceivedEventHandler, 4)

QV_COM_INTERFACE(ICoreWebView2ProcessFailedEventHandler, IUnknown, "79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1")
QV_COM_METHOD(3, Invoke, (ICoreWebView2 * sender, ICoreWebView2ProcessFailedEventArgs* args))
QV_COM_END(ICoreWebView2ProcessFailedEventHandler, 4)

QV_COM_INTERFACE(ICoreWebView2NavigationCompletedEventHandler, IUnknown, "d33a35bf-1c49-4f98-93ab-006e0533fe1c")
QV_COM_METHOD(3, Invoke, (ICoreWebView2 * sender, ICoreWebView2NavigationCompletedEventArgs* args))
QV_COM_END(ICoreWebView2NavigationCompletedEventHandler, 4)

QV_COM_INTERFACE(ICoreWebView2ContentLoadingEventHandler, IUnknown, "364471e7-f2be-4910-bdba-d72077d51c4b")
QV_COM_METHOD(3, Invoke, (ICoreWebView2 * sender, ICoreWebView2ContentLoadingEventArgs* args))
QV_COM_END(ICoreWebView2ContentLoadingEventHandler, 4)

QV_COM_INTERFACE(ICoreWebView2ServerCertificateErrorDetectedEventHandler, IUnknown,
                 "969b3a26-d85e-4795-8199-fef57344da22")
QV_COM_METHOD(3, Invoke, (ICoreWebView2 * sender, ICoreWebView2ServerCertificateErrorDetectedEventArgs* args))
QV_COM_END(ICoreWebView2ServerCertificateErrorDetectedEventHandler, 4)

QV_COM_INTERFACE(ICoreWebView2DownloadStartingEventHandler, IUnknown, "efedc989-c396-41ca-83f7-07f845a55724")
QV_COM_METHOD(3, Invoke, (ICoreWebView2 * sender, ICoreWebView2DownloadStartingEventArgs* args))
QV_COM_END(ICoreWebView2DownloadStartingEventHandler, 4)

// The page's fullscreen element came or went (read ICoreWebView2::get_ContainsFullScreenElement); the
// event has no arguments of its own.
QV_COM_INTERFACE(ICoreWebView2ContainsFullScreenElementChangedEventHandler, IUnknown,
                 "e45d98b1-afef-45be-8baf-6c7728867f73")
QV_COM_METHOD(3, Invoke, (ICoreWebView2 * sender, IUnknown* args))
QV_COM_END(ICoreWebView2ContainsFullScreenElementChangedEventHandler, 4)

// The page asked to close its window (window.close()); the event has no arguments of its own.
QV_COM_INTERFACE(ICoreWebView2WindowCloseRequestedEventHandler, IUnknown, "5c19e9e0-092f-486b-affa-ca8231913039")
QV_COM_METHOD(3, Invoke, (ICoreWebView2 * sender, IUnknown* args))
QV_COM_END(ICoreWebView2WindowCloseRequestedEventHandler, 4)

// The sender is the environment, not a web view.
QV_COM_INTERFACE(ICoreWebView2BrowserProcessExitedEventHandler, IUnknown, "fa504257-a216-4911-a860-fe8825712861")
QV_COM_METHOD(3, Invoke, (ICoreWebView2Environment * sender, ICoreWebView2BrowserProcessExitedEventArgs* args))
QV_COM_END(ICoreWebView2BrowserProcessExitedEventHandler, 4)

// ---- Loader exports --------------------------------------------------------------------------

using CreateEnvironmentWithOptions = HRESULT(STDMETHODCALLTYPE*)(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);
using GetAvailableBrowserVersionString = HRESULT(STDMETHODCALLTYPE*)(PCWSTR browserExecutableFolder,
                                                                     LPWSTR* versionInfo);

// The runtime client DLL's own entry point, used when no loader DLL ships beside the program.
enum class RuntimeKind : int { installed = 0, embedded = 1 };
using CreateEnvironmentInternal = HRESULT(STDMETHODCALLTYPE*)(
    bool unknown_always_true, RuntimeKind runtime_kind, PCWSTR userDataFolder, IUnknown* environmentOptions,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* environmentCreatedHandler);

}  // namespace qv::framework::win32::webview2
