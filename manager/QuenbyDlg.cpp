/*
 * Runs the main window as a modal dialog that attaches itself to the installed window site and
 * routes every message through WindowProc. OnInitDialog registers the window first, then lets the
 * base class bind the browser control. It then hooks the control's document-complete event,
 * extends the system menu, sets the icon and loads the pages. A close runs in three steps:
 * CPendingEdits::Then settles unsaved edits, the blank page is loaded with m_bClosing set, and the
 * next completed document ends the dialog. DoModal's scope guard undoes the attachment however the
 * dialog ends.
 */
#include "QuenbyDlg.h"

#include "AboutDlg.h"
#include "InstallFolder.h"
#include "ProgramResources.h"
#include "browser/BrowserUrls.h"
#include "system/ModuleFile.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"

namespace {

constexpr const char* kCaption = "Welcome to Quenby";
constexpr int kMaxPath = 260;

}  // namespace

// Example: a 100 by 80 client with a 32 by 32 icon gives x = (100 - 32 + 1) / 2 = 34 and y = (80 -
// 32 + 1) / 2 = 24.
IconOrigin CenteredIconOrigin(int clientWidth, int clientHeight, int iconWidth, int iconHeight) {
    // Integer division truncates towards zero, also for a client smaller than the icon.
    return IconOrigin{(clientWidth - iconWidth + 1) / 2, (clientHeight - iconHeight + 1) / 2};
}

// Module null loads the icon from the program's resources; m_hIcon is null when there is none.
CQuenbyDlg::CQuenbyDlg(HWND pParent)
    : CDialog(IDD_QUENBY_DIALOG, pParent),
      m_hIcon(LoadIconA(nullptr, IDI_QUENBY)),
      m_bClosing(FALSE) {}

CQuenbyDlg::~CQuenbyDlg() = default;

int CQuenbyDlg::DoModal() {
    // When the dialog ends (or something throws through it), the window can no
    // longer be found and the control is gone.
    struct Ended {
        CQuenbyDlg& dlg;
        // Runs on a normal return and while unwinding; the window is detached before m_hWnd is
        // cleared, because DetachWindow needs the handle.
        ~Ended() {
            if (dlg.m_hWnd != nullptr) {
                if (CWindowSite* site = CurrentWindowSite()) {
                    site->DetachWindow(dlg.m_hWnd);
                }
                dlg.m_hWnd = nullptr;
            }
            dlg.m_browser.Attach(nullptr);
        }
    } ended{*this};
    return CDialog::DoModal();
}

void CQuenbyDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_BROWSER, m_browser);
}

BOOL CQuenbyDlg::OnInitDialog() {
    // Attaching must come before CDialog::OnInitDialog binds the browser control, so that the
    // widget already has its final window type; without a site, m_hWnd stays null.
    if (CWindowSite* site = CurrentWindowSite()) {
        // The handle the site passes is ignored. Foreign messages reach the lambda only when
        // IsClientMessage accepts them.
        m_hWnd = site->AttachWindow(
            *this, kCaption,
            [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
                return WindowProc(message, wParam, lParam);
            },
            &CQuenbyDlg::IsClientMessage);
    }
    CDialog::OnInitDialog();
    if (CBrowserControl* control = m_browser.GetControl()) {
        // Every completed document counts; the top-level flag is dropped and no dispatch object is
        // passed.
        control->SetDocumentCompleteHandler(
            [this](const std::string& url, bool) { OnDocumentComplete(nullptr, url); });
    }

    // "About..." goes below the standard entries of the system menu.
    if (HMENU pSysMenu = GetSystemMenu(m_hWnd, FALSE)) {
        std::string strAboutMenu;
        ui::LoadString(IDS_ABOUTBOX, strAboutMenu);
        // The entry and its separator are added only when the string loads as non-empty.
        if (!strAboutMenu.empty()) {
            AppendMenuA(pSysMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(pSysMenu, MF_STRING, IDM_ABOUTBOX, strAboutMenu.c_str());
        }
    }

    // The same icon serves as the large and the small one.
    const LPARAM icon = reinterpret_cast<LPARAM>(m_hIcon);
    SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, icon);
    SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, icon);

    // Navigates only after the control is bound and the handler is set, so the first load is seen
    // by OnDocumentComplete.
    NavigateToPages();
    return TRUE;
}

LRESULT CQuenbyDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsRunning()) {
        return 0;  // the dialog has ended; nothing is left to act on
    }
    switch (message) {
        case WM_SYSCOMMAND:
            OnSysCommand(static_cast<UINT>(wParam), lParam);
            return 0;
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<LRESULT>(OnQueryDragIcon());
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_RELOADPAGES:
            return OnReloadPages(wParam, lParam);
        default:
            return Default(message, wParam, lParam);
    }
}

bool CQuenbyDlg::IsClientMessage(UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    switch (message) {
        case WM_CLOSE:
        case WM_RELOADPAGES:
            return true;  // their parameters are ignored
        case WM_SYSCOMMAND:
            // Rejected before masking, so that for example 0x10010 is not read as About.
            if (wParam > 0xFFFF) {
                return false;  // not a command number
            }
            // The low four bits are masked off. Any of 0x0010 to 0x001F matches IDM_ABOUTBOX, and
            // 0xF123 becomes SC_RESTORE (0xF120).
            switch (wParam & 0xFFF0) {
                case IDM_ABOUTBOX:
                case SC_RESTORE:
                case SC_MINIMIZE:
                case SC_MOVE:
                case SC_CLOSE:
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

LRESULT CQuenbyDlg::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(m_hWnd, message, wParam, lParam);
}

void CQuenbyDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // Matches the same masked range that IsClientMessage lets through from other processes.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        // For SC_CLOSE the default processing sends WM_CLOSE, which comes back as OnClose.
        Default(WM_SYSCOMMAND, nID, lParam);
    }
}

void CQuenbyDlg::OnPaint() {
    if (!IsIconic(m_hWnd)) {
        Default(WM_PAINT, 0, 0);
        return;
    }
    // m_hDC is null when the window cannot be painted now; DrawIcon then draws nothing.
    CPaintDC dc(m_hWnd);
    SendMessageA(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(m_hWnd, &rect);
    const IconOrigin origin =
        CenteredIconOrigin(rect.right - rect.left, rect.bottom - rect.top, cxIcon, cyIcon);
    DrawIcon(dc.m_hDC, origin.x, origin.y, m_hIcon);
}

HICON CQuenbyDlg::OnQueryDragIcon() {
    return m_hIcon;
}

void CQuenbyDlg::OnClose() {
    // The lambda runs only once the edits question lets the close go on. The flag is set before
    // navigating so that the blank page's completion ends the dialog.
    m_pendingEdits.Then(m_hWnd, CPendingEdits::Action::Close, [this] {
        m_bClosing = TRUE;
        NavigateToBlankPage();
    });
}

void CQuenbyDlg::OnDocumentComplete(void* /*pDisp*/, const std::string& /*URL*/) {
    // Completions of ordinary navigations are ignored; the flag is cleared so that a later
    // completion does not end the dialog a second time.
    if (m_bClosing) {
        EndDialog(IDCANCEL);
        m_bClosing = FALSE;
    }
}

void CQuenbyDlg::OnCancel() {
    // Escape alone never closes the window; after a close request it ends it at once.
    if (m_bClosing) {
        CDialog::OnCancel();
    }
    // Cleared in both branches, so one Escape ends a pending close and a further Escape finds
    // nothing pending.
    m_bClosing = FALSE;
}

LRESULT CQuenbyDlg::OnReloadPages(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    // To the front first: a question about unsaved edits may come up.
    SetForegroundWindow(m_hWnd);
    // The reload goes through the same edits question as a close; if the user stays, the current
    // pages remain.
    m_pendingEdits.Then(m_hWnd, CPendingEdits::Action::Reload, [this] { NavigateToPages(); });
    return 0;
}

void CQuenbyDlg::NavigateToPages() {
    std::string folder;
    GetInstallFolder(folder);
    // The frameset URL is rebuilt from the install folder on every call.
    const std::string url = browser::PagesUrl(folder);
    m_browser.Navigate(url.c_str(), nullptr, nullptr, nullptr, nullptr);
}

void CQuenbyDlg::NavigateToBlankPage() {
    char path[kMaxPath];
    // A zero return means the path could not be read: no blank page loads and m_bClosing stays
    // set, so the next completed document or Escape ends the dialog.
    if (GetModuleFileNameA(nullptr, path, kMaxPath) == 0) {
        return;
    }
    // The blank page comes from the executable's own resources.
    const std::string url = browser::ResourceUrl(path, IDR_BLANK_PAGE);
    m_browser.Navigate(url.c_str(), nullptr, nullptr, nullptr, nullptr);
}
