#!/usr/bin/python3
# Pelmora's bridge to LibreOffice. The client runs this script with Debian's python3 (the one that has the uno
# module) and talks to it over standard input and output, one JSON object a line:
#   request  {"id": 7, "cmd": "open", ...}        reply {"id": 7, "ok": true, ...} or {"id": 7, "ok": false, "error": "..."}
#                                                 (a refusal may name its "reason": "password", "wrongPassword", "damaged",
#                                                 "encryption": protected in a way LibreOffice cannot open)
#   event    {"event": "closed", "doc": 3, "reason": "user" | "ended"}
#   event    {"event": "office", "pid": 1234}    soffice.bin started (0: it ended), so that the client can end it
#   event    {"event": "save", "doc": 3}         the user asked LibreOffice to save (Ctrl+S, File > Save): the client
#                                                 stores the document as its own save button does
#   cancel   {"cancel": 7}                       the client gave up on request 7: a document it opened is closed
#   preview  {"id": 8, "cmd": "preview", "path": "...", "target": "....pdf", "pages": 2}
#                                                 loads the file hidden and read-only, stores its first pages as PDF
#                                                 and closes it; reply {"module": "writer"}
# The bridge starts soffice.bin with a private profile, keeps one process for every open document and ends it
# when the last document has been released. A LibreOffice failure ends at most this process, never the client.
import argparse
import ctypes
import getpass
import json
import os
import signal
import socket
import subprocess
import sys
import threading
import time
import traceback
import uuid
import queue
import re
from xml.sax.saxutils import escape as xml_escape

import uno
import unohelper
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException
from com.sun.star.document import XDocumentEventListener
from com.sun.star.frame import XDispatch, XDispatchProviderInterceptor, XInterceptorInfo, XStatusListener
from com.sun.star.task import XInteractionHandler
from com.sun.star.util import XCloseListener


def _allow_exception_args():
    # Python 3.11's pyuno cannot turn a UNO exception into a Python one (it fails setting "args"), so an
    # interaction handler could not read its request. Keep "args" on the wrapper instead.
    original = uno._uno_struct__setattr__

    def setattr_keeping_args(self, name, value):
        try:
            return original(self, name, value)
        except AttributeError:
            if name != "args":
                raise
            self.__dict__[name] = value
            return None

    uno._uno_struct__setattr__ = setattr_keeping_args


_allow_exception_args()

MODULE_SERVICES = {
    "writer": "com.sun.star.text.TextDocument",
    "calc": "com.sun.star.sheet.SpreadsheetDocument",
    "impress": "com.sun.star.presentation.PresentationDocument",
    "draw": "com.sun.star.drawing.DrawingDocument",
}

FACTORIES = {
    "writer": "private:factory/swriter",
    "calc": "private:factory/scalc",
    "impress": "private:factory/simpress",
    "draw": "private:factory/sdraw",
}

# The PDF export filter of each module, for previews.
PDF_FILTERS = {
    "writer": "writer_pdf_Export",
    "calc": "calc_pdf_Export",
    "impress": "impress_pdf_Export",
    "draw": "draw_pdf_Export",
}

# Filters for new files, by extension: (module, filter name).
CREATE_FILTERS = {
    "docx": ("writer", "MS Word 2007 XML"),
    "doc": ("writer", "MS Word 97"),
    "odt": ("writer", "writer8"),
    "rtf": ("writer", "Rich Text Format"),
    "xlsx": ("calc", "Calc MS Excel 2007 XML"),
    "xls": ("calc", "MS Excel 97"),
    "ods": ("calc", "calc8"),
    "pptx": ("impress", "Impress MS PowerPoint 2007 XML"),
    "ppt": ("impress", "MS PowerPoint 97"),
    "odp": ("impress", "impress8"),
    "odg": ("draw", "draw8"),
}

# Filter flags (com.sun.star.document.FilterFactory "Flags").
FILTER_IMPORT = 0x1
FILTER_EXPORT = 0x2
# LibreOffice's "wrong password" error code, as an ErrorCodeRequest carries it.
ERRCODE_WRONG_PASSWORD = 0x1000F

DISABLED_NODE = "/org.openoffice.Office.Commands/Execute/Disabled"
DISABLED_PREFIX = "pelmora_"
EXIT_RESTART = 81  # a fresh profile was created: start again

_out_lock = threading.Lock()


def emit(obj):
    line = json.dumps(obj, ensure_ascii=False) + "\n"
    with _out_lock:
        sys.stdout.buffer.write(line.encode("utf-8"))
        sys.stdout.buffer.flush()


def log(text):
    sys.stderr.write("pelmora-bridge: %s\n" % text)
    sys.stderr.flush()


def pv(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


class BridgeError(Exception):
    def __init__(self, message, reason=None):
        Exception.__init__(self, message)
        self.reason = reason


def file_stamp(path):
    try:
        st = os.stat(path)
        return (st.st_mtime_ns, st.st_size)
    except OSError:
        return None


class Doc:
    def __init__(self, doc_id, path):
        self.id = doc_id
        self.path = path
        self.url = uno.systemPathToFileUrl(path)
        self.model = None
        self.module = ""
        self.filter = ""
        self.read_only = False
        # Why it opened read-only when asked for writing: "format" (its filter cannot store it back), "locked"
        # (another user's lock), "recommended" (the file asks to be opened read-only), "unwritable" (the file
        # cannot be written), "other".
        self.read_only_reason = ""
        self.protected = False  # opened with a password: saved back with the same one
        self.closed = False
        self.closed_reason = ""  # "user": closed in LibreOffice; "ended": LibreOffice ended
        self.releasing = False
        self.saving = False  # our own store() is running
        self.foreign_saved = False  # LibreOffice wrote the file without being asked by the client
        self.stamp = None  # the file as our own last store (or the opening) left it
        self.listener = None
        self.tracked = None  # StatusListener of .uno:ShowTrackedChanges (Writer)
        self.edited = False  # an undo step was seen, or the client changed the document itself
        self.handler = None  # the LoadHandler of the last load
        self.interceptor = None  # SaveInterceptor on the document's frame


class DocListener(unohelper.Base, XCloseListener, XDocumentEventListener):
    def __init__(self, bridge, doc):
        self.bridge = bridge
        self.doc = doc

    def queryClosing(self, event, gets_ownership):
        pass

    def notifyClosing(self, event):
        self.bridge.on_doc_closed(self.doc)

    def documentEventOccured(self, event):
        name = event.EventName
        # Events arrive on another thread and may come after a store of ours that followed the user's save:
        # only a file that differs from what our last store left counts as written behind the client's back.
        if name in ("OnSaveDone", "OnSaveAsDone") and not self.doc.saving:
            if file_stamp(self.doc.path) != self.doc.stamp:
                self.doc.foreign_saved = True
        elif name == "OnUnload":
            self.bridge.on_doc_closed(self.doc)

    def disposing(self, event):
        self.bridge.on_doc_closed(self.doc)


# Commands the client takes over from LibreOffice: they reach the client as a "save" event instead of writing the
# file behind its back. SaveAs and the other file commands stay switched off in the profile.
INTERCEPTED_COMMANDS = (".uno:Save",)
# Taken away from a document opened read-only: "Edit Document" would reload it writable, and nothing typed then
# could be stored.
READ_ONLY_BLOCKED = (".uno:EditDoc",)


class SaveInterceptor(unohelper.Base, XDispatchProviderInterceptor, XInterceptorInfo, XDispatch):
    """Sits on the document's frame, so that the menu, the toolbar and Ctrl+S all come here for .uno:Save."""

    def __init__(self, doc):
        self.doc = doc
        self.slave = None
        self.master = None

    # XDispatchProviderInterceptor
    def getSlaveDispatchProvider(self):
        return self.slave

    def setSlaveDispatchProvider(self, provider):
        self.slave = provider

    def getMasterDispatchProvider(self):
        return self.master

    def setMasterDispatchProvider(self, provider):
        self.master = provider

    def getInterceptedURLs(self):
        return INTERCEPTED_COMMANDS + READ_ONLY_BLOCKED

    def queryDispatch(self, url, target, flags):
        if url.Complete in INTERCEPTED_COMMANDS:
            return self
        if self.doc.read_only and url.Complete in READ_ONLY_BLOCKED:
            return None
        return self.slave.queryDispatch(url, target, flags) if self.slave is not None else None

    def queryDispatches(self, requests):
        return tuple(self.queryDispatch(r.FeatureURL, r.FrameName, r.SearchFlags) for r in requests)

    # XDispatch. Called on LibreOffice's thread: only tell the client, which then asks for the store itself.
    def dispatch(self, url, args):
        if not self.doc.closed:
            emit({"event": "save", "doc": self.doc.id})

    def addStatusListener(self, listener, url):
        event = uno.createUnoStruct("com.sun.star.frame.FeatureStateEvent")
        event.Source = self
        event.FeatureURL = url
        event.IsEnabled = not self.doc.read_only
        event.Requery = False
        try:
            listener.statusChanged(event)
        except Exception:
            pass

    def removeStatusListener(self, listener, url):
        pass


class StatusListener(unohelper.Base, XStatusListener):
    def __init__(self):
        self.state = None
        self.changed = threading.Condition()

    def statusChanged(self, event):
        with self.changed:
            if isinstance(event.State, bool):
                self.state = event.State
            self.changed.notify_all()

    def wait_for(self, predicate, seconds):
        deadline = time.monotonic() + seconds
        with self.changed:
            while not predicate(self.state):
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.changed.wait(left)
        return True

    def disposing(self, event):
        pass


def continuation_kinds(continuation):
    """The XInteraction... interfaces a continuation offers (Abort, Approve, Password2, ...)."""
    text = str(continuation)
    kinds = set()
    for part in text.split(","):
        name = part.strip().strip("{}").split(".")[-1]
        if name.startswith("XInteraction"):
            kinds.add(name[len("XInteraction"):])
    return kinds


class LoadHandler(unohelper.Base, XInteractionHandler):
    """Answers every question LibreOffice asks while loading, so that no load waits on a dialog nobody sees.
    Passwords are never answered here (the client asks the user and passes one in the media descriptor); a
    damaged package is offered for repair, a file another user has locked opens read-only; everything else is
    aborted. What was asked is kept for the reply."""

    def __init__(self):
        self.password_asked = False
        self.wrong_password = False
        self.broken = False
        self.locked = False
        self.other = []

    def handle(self, request):
        try:
            self.answer(request)
        except Exception:
            log("interaction handler: %s" % traceback.format_exc())

    def answer(self, request):
        continuations = [(c, continuation_kinds(c)) for c in request.getContinuations()]
        try:
            question = request.getRequest()
            kind = getattr(question, "typeName", "") or type(question).__name__
        except Exception:
            question, kind = None, "unknown"
        wanted = ["Abort", "Disapprove"]
        if any("Password" in k or "Password2" in k for _, kinds in continuations for k in kinds):
            self.password_asked = True
        elif kind.endswith("BrokenPackageRequest"):
            self.broken = True
            wanted = ["Approve", "Abort", "Disapprove"]
        elif "Lock" in kind:
            # Another user's lock file: approving opens the document read-only.
            self.locked = True
            wanted = ["Approve", "Abort", "Disapprove"]
        elif kind.endswith("ErrorCodeRequest"):
            if getattr(question, "ErrCode", 0) == ERRCODE_WRONG_PASSWORD:
                self.wrong_password = True
            else:
                self.other.append("%s %s" % (kind, getattr(question, "ErrCode", "")))
        else:
            # A filter that wants options (a text import), a locked file, a macro question...
            self.other.append(kind)
        for want in wanted:
            for continuation, kinds in continuations:
                if want in kinds:
                    continuation.select()
                    return


def filter_can_store(ctx, name):
    """True when the filter that read the document writes the same format back without loss. Text filters
    (CSV, plain text) read anything, a damaged binary file included, and would store it as text."""
    if not name or name.startswith("Text"):
        return False
    try:
        factory = ctx.ServiceManager.createInstanceWithContext("com.sun.star.document.FilterFactory", ctx)
        props = {p.Name: p.Value for p in factory.getByName(name)}
    except Exception:
        return False
    flags = int(props.get("Flags", 0))
    return bool(flags & FILTER_IMPORT) and bool(flags & FILTER_EXPORT)


def read_only_reason(model, doc):
    """Why LibreOffice opened a document read-only that was asked for writing."""
    if doc.handler is not None and doc.handler.locked:
        return "locked"
    try:
        # Set by the file itself: Excel's "read-only recommended" or write reservation, Word's write protection.
        if model.createInstance("com.sun.star.document.Settings").getPropertyValue("LoadReadonly"):
            return "recommended"
    except Exception:
        pass
    if not os.access(doc.path, os.W_OK):
        return "unwritable"
    return "other"


def module_of(model):
    for module, service in MODULE_SERVICES.items():
        if model.supportsService(service):
            return module
    return ""


def settle_modified(model):
    """Some imports mark a document changed while it is laid out, during the load or just after it: nothing
    was edited yet, so the state is reset until it stays unchanged for a moment."""
    deadline = time.monotonic() + 3.0
    quiet = 0
    while quiet < 6 and time.monotonic() < deadline:
        if model.isModified():
            model.setModified(False)
            quiet = 0
        else:
            quiet += 1
        time.sleep(0.05)


def has_undo_steps(model):
    """Whether the document's undo stack holds anything. Every edit a user makes in a workbook leaves an undo
    step; what Calc changes by itself after loading (row heights, recalculation, charts drawn for the first time)
    leaves none. True when it cannot be told, so that a change is never lost."""
    try:
        undo = model.getUndoManager()
        return bool(undo.isUndoPossible() or undo.isRedoPossible())
    except Exception:
        return True


# PowerPoint 97-2003 marks an encrypted file in the header token of its "Current User" stream
# (CurrentUserAtom: record type 0x0FF6, size 0x14, token 0xF3D1C4DF; 0xE391C05F when not encrypted).
PPT_ENCRYPTED_CURRENT_USER = re.compile(rb"\x00\x00\xf6\x0f.{4}\x14\x00\x00\x00\xdf\xc4\xd1\xf3", re.S)
CFB_SIGNATURE = b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"


def is_encrypted_ppt(path):
    """A PowerPoint 97-2003 file protected with its own encryption, which LibreOffice cannot open (it reports
    the file as unreadable without asking for the password)."""
    try:
        with open(path, "rb") as f:
            if f.read(8) != CFB_SIGNATURE:
                return False
            f.seek(0)
            return PPT_ENCRYPTED_CURRENT_USER.search(f.read()) is not None
    except OSError:
        return False


def _set_parent_death_signal():
    # soffice must not outlive the bridge: the client could not reach it again. SIGKILL, since a soffice that
    # hangs would never act on a polite signal.
    try:
        ctypes.CDLL("libc.so.6").prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except Exception:
        pass


def profile_in_use(profile_url):
    """True when a running soffice works on this profile (read from the processes' command lines)."""
    wanted = ("-env:UserInstallation=" + profile_url).encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if wanted in args:
            return True
    return False


def registry_items(disabled, label, ui_locale=""):
    """The settings our profile holds before soffice starts. Changing the disabled commands of a running soffice
    can deadlock it while a window is being built, so they are set only here."""
    def prop(path, name, value):
        return ('<item oor:path="%s"><prop oor:name="%s" oor:op="fuse"><value>%s</value></prop></item>'
                % (path, name, xml_escape(value)))
    items = [
        # Storing docx/xlsx/pptx in place must not ask whether to keep the format.
        prop("/org.openoffice.Office.Common/Save/Document", "WarnAlienFormat", "false"),
        # A first start would otherwise greet the user with dialogs and infobars beside the document.
        prop("/org.openoffice.Office.Common/Misc", "ShowTipOfTheDay", "false"),
        prop("/org.openoffice.Office.Common/Misc", "FirstRun", "false"),
        prop("/org.openoffice.Setup/Office", "ooSetupInstCompleted", "true"),
        prop("/org.openoffice.Setup/Product", "ooSetupLastVersion", "99.0"),
        prop("/org.openoffice.Setup/Product", "LastTimeGetInvolvedShown", "9999999999"),
        prop("/org.openoffice.Setup/Product", "LastTimeDonateShown", "9999999999"),
    ]
    if ui_locale:
        # LibreOffice's menus and dialogs in the client's language (it follows the environment otherwise).
        items.append(prop("/org.openoffice.Office.Linguistic/General", "UILocale", ui_locale))
    if label is not None:
        items.append(prop("/org.openoffice.UserProfile/Data", "givenname", label))
        items.append(prop("/org.openoffice.UserProfile/Data", "sn", ""))
    for command in sorted(disabled):
        items.append('<item oor:path="%s"><node oor:name="%s%s" oor:op="replace"><prop oor:name="Command" '
                     'oor:op="fuse"><value>%s</value></prop></node></item>'
                     % (DISABLED_NODE, DISABLED_PREFIX, xml_escape(command), xml_escape(command)))
    return items


OUR_ITEM_MARKERS = (
    'oor:path="%s"><node oor:name="%s' % (DISABLED_NODE, DISABLED_PREFIX),
    '"WarnAlienFormat"', '"ShowTipOfTheDay"', '"FirstRun"', '"ooSetupInstCompleted"', '"ooSetupLastVersion"',
    '"LastTimeGetInvolvedShown"', '"LastTimeDonateShown"', 'oor:path="/org.openoffice.UserProfile/Data"',
    '"UILocale"',
)


def write_profile_settings(profile_dir, disabled, label, ui_locale=""):
    path = os.path.join(profile_dir, "user", "registrymodifications.xcu")
    kept = []
    if os.path.exists(path):
        with open(path, "r", encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                if line.startswith("<item ") and any(m in line for m in OUR_ITEM_MARKERS):
                    continue
                if line.strip() in ("</oor:items>", ""):
                    continue
                kept.append(line)
    if not kept:
        kept = ['<?xml version="1.0" encoding="UTF-8"?>',
                '<oor:items xmlns:oor="http://openoffice.org/2001/registry" '
                'xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">']
    text = "\n".join(kept + registry_items(disabled, label, ui_locale) + ["</oor:items>", ""])
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".pelmora"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def clear_stale_profile_lock(profile_dir, profile_url):
    # A killed soffice leaves its lock behind, and the next start would fail with "profile in use".
    lock = os.path.join(profile_dir, ".lock")
    if os.path.exists(lock) and not profile_in_use(profile_url):
        try:
            os.remove(lock)
            log("removed the stale profile lock %s" % lock)
        except OSError as e:
            log("cannot remove the stale profile lock %s: %s" % (lock, e))


class Bridge:
    def __init__(self, args):
        self.soffice = args.soffice
        self.profile_dir = args.profile
        self.profile_url = uno.systemPathToFileUrl(os.path.abspath(args.profile))
        self.headless = args.headless
        self.ui_locale = args.ui_locale
        # Seconds soffice stays without documents; None: while the bridge runs.
        self.linger = linger_seconds(args.linger_ms)
        self.connect_timeout = args.connect_timeout
        # Switched off in the profile for every document, before soffice starts.
        self.profile_commands = set(c for c in args.disabled_commands.split(",") if c)
        self.cancelled = set()
        self.pipe = "pelmora_%d_%s" % (os.getpid(), uuid.uuid4().hex[:8])
        self.proc = None
        self.ctx = None
        self.desktop = None
        self.docs = {}
        self.next_id = 1
        self.state_lock = threading.RLock()
        self.user_label = None
        self.cleanup_needed = False
        self.idle_since = None

    # ---- office process -------------------------------------------------------------------------------------

    def office_running(self):
        return self.proc is not None and self.proc.poll() is None and self.desktop is not None

    def start_office(self):
        if self.office_running():
            return
        self.stop_office()
        os.makedirs(self.profile_dir, exist_ok=True)
        clear_stale_profile_lock(self.profile_dir, self.profile_url)
        write_profile_settings(self.profile_dir, self.profile_commands, self.user_label, self.ui_locale)
        argv = [
            self.soffice,
            "-env:UserInstallation=" + self.profile_url,
            "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe,
            "--norestore",
            "--nologo",
            "--nodefault",
        ]
        if self.headless:
            argv.append("--headless")
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.monotonic() + self.connect_timeout
        code = None
        while True:
            proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    preexec_fn=_set_parent_death_signal)
            emit({"event": "office", "pid": proc.pid})
            ctx = None
            while ctx is None:
                try:
                    ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe)
                except NoConnectException:
                    pass
                if ctx is None and proc.poll() is not None:
                    break
                if ctx is None and time.monotonic() > deadline:
                    proc.kill()
                    proc.wait()
                    emit({"event": "office", "pid": 0})
                    raise BridgeError("LibreOffice 在 %d 秒内没有接受连接。" % self.connect_timeout)
                if ctx is None:
                    time.sleep(0.1)
            if ctx is not None and proc.poll() is not None:
                ctx = None  # another soffice on this profile answered in its place
            if ctx is not None:
                self.proc = proc
                self.ctx = ctx
                self.desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
                threading.Thread(target=self.watch_office, args=(proc,), daemon=True).start()
                self.configure_office()
                return
            code = proc.returncode
            emit({"event": "office", "pid": 0})
            if time.monotonic() > deadline:
                raise BridgeError("LibreOffice 启动时退出（退出码 %d）；它的配置目录 %s 是否正被其他程序使用？"
                                  % (code, self.profile_dir))
            if code != EXIT_RESTART:
                # Another soffice on this profile (one that is still ending) took the request: try again shortly.
                time.sleep(0.5)

    def watch_office(self, proc):
        proc.wait()
        with self.state_lock:
            if proc is not self.proc:
                return
            emit({"event": "office", "pid": 0})
            self.proc = None
            self.ctx = None
            self.desktop = None
            for doc in self.docs.values():
                if not doc.closed and not doc.releasing:
                    doc.closed = True
                    doc.closed_reason = "ended"
                    emit({"event": "closed", "doc": doc.id, "reason": "ended"})

    def stop_office(self):
        with self.state_lock:
            proc = self.proc
            desktop = self.desktop
            self.proc = None
            self.ctx = None
            self.desktop = None
        if proc is None:
            return
        if proc.poll() is None and desktop is not None:
            for doc in list(self.docs.values()):
                if not doc.closed and doc.model is not None:
                    doc.releasing = True
                    close_model(doc.model, doc.listener)
            try:
                desktop.terminate()
            except Exception:
                pass
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                pass
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        emit({"event": "office", "pid": 0})

    def config_access(self, node_path):
        provider = self.ctx.ServiceManager.createInstanceWithContext(
            "com.sun.star.configuration.ConfigurationProvider", self.ctx)
        return provider.createInstanceWithArguments("com.sun.star.configuration.ConfigurationUpdateAccess",
                                                    (pv("nodepath", node_path),))

    def configure_office(self):
        # Everything else was written into the profile before soffice started.
        self.applied_label = self.user_label

    def apply_user_label(self):
        node = self.config_access("/org.openoffice.UserProfile/Data")
        node.setPropertyValue("givenname", self.user_label)
        node.setPropertyValue("sn", "")
        node.commitChanges()

    # ---- documents --------------------------------------------------------------------------------------------

    def doc(self, req):
        doc = self.docs.get(req.get("doc"))
        if doc is None:
            raise BridgeError("文档不存在（可能已经关闭）。")
        return doc

    def live(self, doc):
        if doc.closed or doc.model is None:
            raise BridgeError("文档已不在 LibreOffice 中打开。")
        return doc.model

    def on_doc_closed(self, doc):
        with self.state_lock:
            if doc.closed:
                return
            doc.closed = True
            doc.closed_reason = "user"
            self.cleanup_needed = True
            if not doc.releasing:
                emit({"event": "closed", "doc": doc.id, "reason": "user"})

    def remove_stale_lock(self, path):
        lock = os.path.join(os.path.dirname(path), ".~lock." + os.path.basename(path) + "#")
        if not os.path.exists(lock):
            return
        try:
            with open(lock, "r", encoding="utf-8", errors="replace") as f:
                fields = split_lock_fields(f.read())
        except OSError:
            return
        # Fields: user name, system user, host, time, profile URL. A lock is ours when this profile on this machine
        # left it (a crash); a profile shared with another machine may still be in use there.
        if (len(fields) >= 5 and fields[4].rstrip("/") == self.profile_url.rstrip("/")
                and fields[2] == socket.gethostname() and fields[1] == getpass.getuser()):
            os.remove(lock)

    def load(self, doc, read_only, password):
        handler = LoadHandler()
        doc.handler = handler
        props = [pv("Hidden", self.headless), pv("ReadOnly", read_only), pv("InteractionHandler", handler),
                 pv("MacroExecutionMode", 0)]  # documents come from the store: never run their macros
        if password:
            props.append(pv("Password", password))
        try:
            model = self.desktop.loadComponentFromURL(doc.url, "_blank", 0, tuple(props))
        except Exception as e:
            # A protected file fails type detection once its password question is aborted.
            if not (handler.password_asked or handler.wrong_password or handler.broken):
                log("loading %s: %s" % (doc.path, getattr(e, "Message", "") or e))
            model = None
        if model is not None:
            return model
        if handler.password_asked or handler.wrong_password:
            if password:
                raise BridgeError("密码不正确，无法打开文档。", "wrongPassword")
            raise BridgeError("文档受密码保护，需要输入密码才能打开。", "password")
        # Not damaged: asking for a password would only loop, since no password opens it here.
        if is_encrypted_ppt(doc.path):
            raise BridgeError("文档受密码保护，所用的加密方式此版本无法打开。", "encryption")
        if handler.broken or handler.other:
            if handler.other:
                log("loading %s was refused after: %s" % (doc.path, ", ".join(handler.other)))
            raise BridgeError("文档已损坏或格式无法识别，LibreOffice 无法打开。", "damaged")
        raise BridgeError("LibreOffice 无法打开此文档。")

    def cmd_open(self, req):
        path = os.path.abspath(req["path"])
        module = req["module"]
        if module not in MODULE_SERVICES:
            raise BridgeError("LibreOffice 没有打开 %s 文档的组件。" % module)
        if not os.path.isfile(path):
            raise BridgeError("文件 %s 不存在。" % path)
        if os.path.getsize(path) == 0:
            raise BridgeError("文档是空文件，无法打开。", "damaged")
        for other in self.docs.values():
            if not other.closed and other.path == path:
                raise BridgeError("此文档已在另一个文档窗口中打开。")
        self.remove_stale_lock(path)
        self.start_office()
        doc = Doc(self.next_id, path)
        self.next_id += 1
        password = req.get("password") or ""
        asked_read_only = bool(req.get("readOnly"))
        model = self.load(doc, asked_read_only, password)
        if self.is_cancelled(req.get("id")):
            # Nobody waits for it: no second load, nothing more for LibreOffice to do.
            close_model(model, None)
            self.cleanup_needed = True
            raise BridgeError("已取消。")
        # The type LibreOffice detected decides the module: a workbook named .docx opens in Calc.
        actual = module_of(model)
        if not actual:
            close_model(model, None)
            self.cleanup_needed = True
            raise BridgeError("LibreOffice 无法识别此文档的类型。", "damaged")
        for arg in model.getArgs():
            if arg.Name == "FilterName":
                doc.filter = arg.Value
            elif arg.Name == "EncryptionData" and arg.Value:
                doc.protected = True
        doc.protected = doc.protected or bool(password)
        if not asked_read_only and not filter_can_store(self.ctx, doc.filter):
            # Decided before the user edits: what this filter read it cannot write back in the same format,
            # and the client never rewrites a document into another one.
            close_model(model, None)
            model = self.load(doc, True, password)
            doc.read_only_reason = "format"
        doc.model = model
        doc.module = module_of(model) or actual
        doc.read_only = bool(model.isReadonly())
        if doc.read_only and not doc.read_only_reason and not asked_read_only:
            doc.read_only_reason = read_only_reason(model, doc)
        # Read-only ones too: a document that reports changes asks to be saved when it is closed.
        settle_modified(model)
        doc.stamp = file_stamp(doc.path)
        doc.listener = DocListener(self, doc)
        model.addCloseListener(doc.listener)
        model.addDocumentEventListener(doc.listener)
        doc.interceptor = SaveInterceptor(doc)
        model.getCurrentController().getFrame().registerDispatchProviderInterceptor(doc.interceptor)
        if doc.module == "writer":
            doc.tracked = StatusListener()
            dispatch, url = self.query_dispatch(model, ".uno:ShowTrackedChanges")
            if dispatch is not None:
                dispatch.addStatusListener(doc.tracked, url)
        with self.state_lock:
            self.docs[doc.id] = doc
            self.idle_since = None
        return {"doc": doc.id, "readOnly": doc.read_only, "readOnlyReason": doc.read_only_reason,
                "module": doc.module, "filter": doc.filter, "protected": doc.protected}

    def query_dispatch(self, model, command):
        transformer = self.ctx.ServiceManager.createInstanceWithContext("com.sun.star.util.URLTransformer", self.ctx)
        url = uno.createUnoStruct("com.sun.star.util.URL")
        url.Complete = command
        _, url = transformer.parseStrict(url)
        frame = model.getCurrentController().getFrame()
        return frame.queryDispatch(url, "_self", 0), url

    def modified(self, doc):
        if doc.closed or doc.model is None:
            return doc.foreign_saved
        model = doc.model
        moved = model.getLocation() != doc.url  # saved as another file: ours lacks the changes
        changed = bool(model.isModified())
        if changed and not doc.edited:
            if doc.module == "calc" and not has_undo_steps(model):
                # A workbook goes on changing itself after the load has settled (layout and calculation when
                # its window is first drawn): without an undo step nothing was edited.
                model.setModified(False)
                changed = False
            else:
                doc.edited = True
        return changed or doc.foreign_saved or moved

    def cmd_modified(self, req):
        return {"modified": self.modified(self.doc(req))}

    def cmd_save(self, req):
        doc = self.doc(req)
        if doc.closed:
            if doc.closed_reason == "ended" and not doc.foreign_saved:
                raise BridgeError("LibreOffice 在保存文档之前意外结束，文件中是上次保存的内容。")
            # Whatever LibreOffice wrote before the document was closed is in the file already.
            doc.foreign_saved = False
            return {}
        model = self.live(doc)
        if doc.read_only:
            raise BridgeError("文档以只读方式打开，不能保存。")
        doc.saving = True
        try:
            encryption = self.encryption_data(model) if doc.protected else None
            if model.getLocation() != doc.url:
                self.store_to(model, doc, encryption, as_url=True)
            else:
                try:
                    model.store()  # keeps the format, and the password the document was opened with
                except Exception as e:
                    if not (doc.protected and encryption):
                        raise
                    # This LibreOffice cannot write every kind of Office encryption it reads (the newer "agile"
                    # one): the document is stored with the standard kind, still under the same password.
                    log("storing a protected document again with standard encryption: %s"
                        % (getattr(e, "Message", "") or type(e).__name__))
                    self.store_to(model, doc, encryption, as_url=False)
        finally:
            doc.saving = False
        doc.stamp = file_stamp(doc.path)
        doc.foreign_saved = False
        return {}

    @staticmethod
    def encryption_data(model):
        for arg in model.getArgs():
            if arg.Name == "EncryptionData" and arg.Value:
                return list(arg.Value)
        return None

    def store_to(self, model, doc, encryption, as_url):
        props = [pv("FilterName", doc.filter)]
        if encryption:
            values = [v for v in encryption if v.Name != "CryptoType"]
            if any(v.Name == "OOXPassword" for v in values):
                values.append(uno.createUnoStruct("com.sun.star.beans.NamedValue", "CryptoType", "Standard"))
            props.append(PropertyValue("EncryptionData", 0,
                                       uno.Any("[]com.sun.star.beans.NamedValue", tuple(values)), 0))
        args = uno.Any("[]com.sun.star.beans.PropertyValue", tuple(props))
        if as_url:
            uno.invoke(model, "storeAsURL", (doc.url, args))
            return
        # Written beside the file and moved over it only when complete.
        tmp = os.path.join(os.path.dirname(doc.path), ".pelmora-save-%s" % uuid.uuid4().hex[:8])
        try:
            uno.invoke(model, "storeToURL", (uno.systemPathToFileUrl(tmp), args))
            os.replace(tmp, doc.path)
        finally:
            if os.path.exists(tmp):
                os.remove(tmp)
        model.setModified(False)

    def cmd_set_title(self, req):
        model = self.live(self.doc(req))
        model.getCurrentController().getFrame().setTitle(req["title"])
        return {}

    def cmd_read_only(self, req):
        # Checks and tests: what LibreOffice itself says of the document now.
        return {"readOnly": bool(self.live(self.doc(req)).isReadonly())}

    def cmd_title(self, req):
        model = self.live(self.doc(req))
        return {"title": model.getCurrentController().getFrame().getTitle()}

    def cmd_user_label(self, req):
        self.user_label = req["label"]
        if self.office_running() and getattr(self, "applied_label", None) != self.user_label:
            self.apply_user_label()
            self.applied_label = self.user_label
        return {}

    def cmd_show_tracked(self, req):
        doc = self.doc(req)
        model = self.live(doc)
        if doc.tracked is None:
            raise BridgeError("只有文字文档可以显示修订留痕。")
        show = bool(req["show"])
        doc.tracked.wait_for(lambda s: s is not None, 5)
        if doc.tracked.state != show:
            dispatch, url = self.query_dispatch(model, ".uno:ShowTrackedChanges")
            if dispatch is None:
                raise BridgeError("LibreOffice 没有显示修订留痕的命令。")
            dispatch.dispatch(url, ())
            if not doc.tracked.wait_for(lambda s: s == show, 10):
                raise BridgeError("LibreOffice 没有切换修订留痕的显示。")
        return {"shown": doc.tracked.state}

    def cmd_tracked_shown(self, req):
        doc = self.doc(req)
        self.live(doc)
        if doc.tracked is None:
            return {"shown": False}
        doc.tracked.wait_for(lambda s: s is not None, 5)
        return {"shown": bool(doc.tracked.state)}

    def cmd_to_front(self, req):
        model = self.live(self.doc(req))
        frame = model.getCurrentController().getFrame()
        frame.activate()
        window = frame.getContainerWindow()
        if hasattr(window, "toFront"):
            window.toFront()
        return {}

    def cmd_release(self, req):
        doc = self.docs.get(req.get("doc"))
        if doc is None:
            return {}
        with self.state_lock:
            doc.releasing = True
            was_open = not doc.closed
            doc.closed = True
        if was_open and doc.model is not None and self.office_running():
            release_interceptor(doc)
            close_model(doc.model, doc.listener)
        with self.state_lock:
            del self.docs[doc.id]
            self.cleanup_needed = True
        return {}

    def cmd_window_rect(self, req):
        # Where the document's window is on the screen; nothing when no window shows.
        model = self.live(self.doc(req))
        if self.headless:
            return {}
        window = model.getCurrentController().getFrame().getContainerWindow()
        r = window.getPosSize()
        return {"x": r.X, "y": r.Y, "width": r.Width, "height": r.Height}

    def cmd_close_window(self, req):
        # Checks and tests: the document's window closes as when the user quits it in LibreOffice.
        model = self.live(self.doc(req))
        model.getCurrentController().getFrame().close(True)
        return {}

    # ---- checks and tests -------------------------------------------------------------------------------------

    def cmd_get_text(self, req):
        model = self.live(self.doc(req))
        if model.supportsService(MODULE_SERVICES["writer"]):
            return {"text": model.getText().getString()}
        if model.supportsService(MODULE_SERVICES["calc"]):
            return {"text": model.getSheets().getByIndex(0).getCellByPosition(0, 0).getString()}
        raise BridgeError("text is read from text documents and spreadsheets only")

    def cmd_set_text(self, req):
        doc = self.doc(req)
        model = self.live(doc)
        doc.edited = True
        set_text(model, req["text"], bool(req.get("append")))
        return {}

    def cmd_record_changes(self, req):
        model = self.live(self.doc(req))
        model.setPropertyValue("RecordChanges", bool(req["on"]))
        return {}

    def cmd_change_authors(self, req):
        model = self.live(self.doc(req))
        authors = []
        redlines = model.getRedlines().createEnumeration()
        while redlines.hasMoreElements():
            authors.append(redlines.nextElement().getPropertyValue("RedlineAuthor"))
        return {"authors": authors}

    def cmd_dispatch(self, req):
        doc = self.doc(req)
        model = self.live(doc)
        doc.edited = True
        dispatch, url = self.query_dispatch(model, req["command"])
        if dispatch is None:
            return {"dispatched": False}
        dispatch.dispatch(url, ())
        return {"dispatched": True}

    def cmd_create(self, req):
        path = os.path.abspath(req["path"])
        ext = os.path.splitext(path)[1].lstrip(".").lower()
        if ext not in CREATE_FILTERS:
            raise BridgeError("LibreOffice 不能新建 .%s 文件。" % ext)
        module, filter_name = CREATE_FILTERS[ext]
        self.start_office()
        model = self.desktop.loadComponentFromURL(FACTORIES[module], "_blank", 0, (pv("Hidden", True),))
        if model is None:
            raise BridgeError("LibreOffice 无法新建 %s 文档。" % module)
        try:
            if req.get("text"):
                set_text(model, req["text"], False)
            model.storeToURL(uno.systemPathToFileUrl(path), (pv("FilterName", filter_name),))
        finally:
            close_model(model, None)
            self.cleanup_needed = True
        return {}

    def cmd_preview(self, req):
        path = os.path.abspath(req["path"])
        target = os.path.abspath(req["target"])
        pages = max(1, int(req.get("pages", 2)))
        if not os.path.isfile(path):
            raise BridgeError("文件 %s 不存在。" % path)
        if os.path.getsize(path) == 0:
            raise BridgeError("文档是空文件，无法预览。", "damaged")
        self.start_office()
        handler = LoadHandler()
        # Read-only and hidden whatever the display: a preview never shows a window, locks or writes the file, runs
        # macros or fetches linked content.
        props = (pv("Hidden", True), pv("ReadOnly", True), pv("InteractionHandler", handler),
                 pv("MacroExecutionMode", 0), pv("UpdateDocMode", 0))
        try:
            model = self.desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0, props)
        except Exception as e:
            log("loading %s for a preview: %s" % (path, getattr(e, "Message", "") or e))
            model = None
        if model is None:
            if handler.password_asked or handler.wrong_password:
                raise BridgeError("文档受密码保护，无法预览。", "password")
            raise BridgeError("文档已损坏或格式无法识别，无法预览。", "damaged")
        try:
            if self.is_cancelled(req.get("id")):
                raise BridgeError("已取消。")
            module = module_of(model)
            if module not in PDF_FILTERS:
                raise BridgeError("LibreOffice 无法识别此文档的类型。", "damaged")
            data = uno.Any("[]com.sun.star.beans.PropertyValue", (pv("PageRange", "1-%d" % pages),))
            # uno.invoke keeps the Any's type: a plain tuple would reach the filter as a sequence of anys.
            uno.invoke(model, "storeToURL", (uno.systemPathToFileUrl(target),
                                             (pv("FilterName", PDF_FILTERS[module]), pv("FilterData", data))))
        finally:
            close_model(model, None)
            self.cleanup_needed = True
        return {"module": module}

    def cmd_configure(self, req):
        self.linger = linger_seconds(int(req.get("lingerMs", 0)))
        return {}

    def cmd_start_office(self, req):
        # Started ahead of the first document, which then opens at once.
        self.start_office()
        return {"officePid": self.proc.pid if self.office_running() else 0}

    def cmd_info(self, req):
        return {"officePid": self.proc.pid if self.office_running() else 0, "documents": len(self.docs)}

    def cancel(self, rid):
        with self.state_lock:
            self.cancelled.add(rid)

    def is_cancelled(self, rid):
        with self.state_lock:
            return rid in self.cancelled

    def take_cancelled(self, rid):
        with self.state_lock:
            if rid in self.cancelled:
                self.cancelled.discard(rid)
                return True
            return False

    # ---- housekeeping -------------------------------------------------------------------------------------------

    def housekeeping(self):
        """Runs between requests: closes an empty Start Center frame and ends soffice once it holds nothing."""
        with self.state_lock:
            cleanup = self.cleanup_needed
            self.cleanup_needed = False
            open_docs = [d for d in self.docs.values() if not d.closed]
        if not self.office_running():
            return None
        if cleanup:
            try:
                close_empty_frames(self.desktop)
            except Exception as e:
                log("closing empty frames: %s" % e)
        if open_docs or self.linger is None:
            self.idle_since = None
            return None
        now = time.monotonic()
        if self.idle_since is None:
            self.idle_since = now
        left = self.idle_since + self.linger - now
        if left <= 0:
            self.idle_since = None
            self.stop_office()
            return None
        return left


def linger_seconds(ms):
    return None if ms < 0 else ms / 1000.0


def split_lock_fields(text):
    fields, current, escaped = [], [], False
    for ch in text:
        if escaped:
            current.append(ch)
            escaped = False
        elif ch == "\\":
            escaped = True
        elif ch in ",;":
            fields.append("".join(current))
            current = []
            if ch == ";":
                break
        else:
            current.append(ch)
    return fields


def set_text(model, text, append):
    if model.supportsService(MODULE_SERVICES["writer"]):
        body = model.getText()
        if append:
            body.insertString(body.getEnd(), text, False)
        else:
            body.setString(text)
    elif model.supportsService(MODULE_SERVICES["calc"]):
        cell = model.getSheets().getByIndex(0).getCellByPosition(0, 0)
        cell.setString(cell.getString() + text if append else text)
    elif model.supportsService(MODULE_SERVICES["impress"]) or model.supportsService(MODULE_SERVICES["draw"]):
        # A text box on the first page (checks and benchmarks edit presentations this way).
        page = model.getDrawPages().getByIndex(0)
        shape = model.createInstance("com.sun.star.drawing.TextShape")
        size = uno.createUnoStruct("com.sun.star.awt.Size", 10000, 2000)
        shape.setSize(size)
        page.add(shape)
        shape.setString(text)
    else:
        raise BridgeError("只能在文字文档、电子表格和演示文稿中写入文字。")


def release_interceptor(doc):
    if doc.interceptor is None:
        return
    try:
        doc.model.getCurrentController().getFrame().releaseDispatchProviderInterceptor(doc.interceptor)
    except Exception:
        pass
    doc.interceptor = None


def close_model(model, listener):
    if listener is not None:
        try:
            model.removeCloseListener(listener)
            model.removeDocumentEventListener(listener)
        except Exception:
            pass
    try:
        # The client has already asked the user; closing must never show LibreOffice's own save prompt.
        if not model.isReadonly():
            model.setModified(False)
    except Exception:
        pass
    try:
        for controller in list(model.getControllers()):
            frame = controller.getFrame()
            if frame is not None:
                frame.close(True)
    except Exception:
        pass
    try:
        model.close(True)
    except Exception:
        pass


def close_empty_frames(desktop):
    # After its last document LibreOffice shows the Start Center in the same frame: nobody should see it.
    frames = desktop.getFrames()
    for i in reversed(range(frames.getCount())):
        frame = frames.getByIndex(i)
        controller = frame.getController()
        if controller is None or controller.getModel() is None:
            frame.close(True)


COMMANDS = {
    "open": Bridge.cmd_open,
    "modified": Bridge.cmd_modified,
    "save": Bridge.cmd_save,
    "setTitle": Bridge.cmd_set_title,
    "title": Bridge.cmd_title,
    "readOnly": Bridge.cmd_read_only,
    "setUserLabel": Bridge.cmd_user_label,
    "showTrackedChanges": Bridge.cmd_show_tracked,
    "trackedChangesShown": Bridge.cmd_tracked_shown,
    "toFront": Bridge.cmd_to_front,
    "release": Bridge.cmd_release,
    "closeWindow": Bridge.cmd_close_window,
    "windowRect": Bridge.cmd_window_rect,
    "getText": Bridge.cmd_get_text,
    "setText": Bridge.cmd_set_text,
    "recordChanges": Bridge.cmd_record_changes,
    "changeAuthors": Bridge.cmd_change_authors,
    "dispatch": Bridge.cmd_dispatch,
    "create": Bridge.cmd_create,
    "preview": Bridge.cmd_preview,
    "configure": Bridge.cmd_configure,
    "startOffice": Bridge.cmd_start_office,
    "info": Bridge.cmd_info,
}


def handle(bridge, line):
    try:
        req = json.loads(line)
    except ValueError:
        emit({"id": None, "ok": False, "error": "请求不是 JSON 格式。"})
        return
    rid = req.get("id")
    handler = COMMANDS.get(req.get("cmd"))
    if handler is None:
        emit({"id": rid, "ok": False, "error": "未知的请求 %r。" % req.get("cmd")})
        return
    if bridge.take_cancelled(rid):
        emit({"id": rid, "ok": False, "error": "已取消。"})
        return
    try:
        reply = handler(bridge, req)
        reply.update({"id": rid, "ok": True})
    except BridgeError as e:
        reply = {"id": rid, "ok": False, "error": str(e)}
        if e.reason:
            reply["reason"] = e.reason
    except KeyError as e:
        reply = {"id": rid, "ok": False, "error": "请求缺少 %s。" % e}
    except Exception as e:
        log(traceback.format_exc())
        message = getattr(e, "Message", "") or str(e) or type(e).__name__
        reply = {"id": rid, "ok": False, "error": "LibreOffice 出错：%s" % message}
    if bridge.take_cancelled(rid):
        # Nobody waits for this document any more: it must not stay open behind the client's back.
        if reply.get("ok") and "doc" in reply:
            try:
                bridge.cmd_release({"doc": reply["doc"]})
            except Exception as e:
                log("releasing a cancelled document: %s" % e)
        reply = {"id": rid, "ok": False, "error": "已取消。"}
    emit(reply)


def read_requests(bridge, requests):
    """Reads standard input on its own thread, so that a cancellation arrives while a request runs."""
    pending = b""
    while True:
        try:
            data = os.read(0, 65536)
        except OSError:
            data = b""
        if not data:
            requests.put(None)
            return
        pending += data
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            if not line.strip():
                continue
            text = line.decode("utf-8", errors="replace")
            try:
                message = json.loads(text)
            except ValueError:
                message = None
            if isinstance(message, dict) and "cancel" in message:
                bridge.cancel(message.get("cancel"))
                continue
            requests.put(text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--soffice", required=True)
    parser.add_argument("--profile", required=True)
    parser.add_argument("--headless", action="store_true")
    parser.add_argument("--linger-ms", type=int, default=0)
    parser.add_argument("--connect-timeout", type=int, default=60)
    parser.add_argument("--disabled-commands", default="")
    parser.add_argument("--ui-locale", default="")
    bridge = Bridge(parser.parse_args())
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    requests = queue.Queue()
    threading.Thread(target=read_requests, args=(bridge, requests), daemon=True).start()
    emit({"event": "ready"})
    try:
        while True:
            wait = bridge.housekeeping()
            if bridge.cleanup_needed:
                wait = 0.2
            elif bridge.office_running():
                # Callbacks from LibreOffice may leave work for this loop: look at least once a second.
                wait = 1.0 if wait is None else min(wait, 1.0)
            try:
                line = requests.get(timeout=wait)
            except queue.Empty:
                continue
            if line is None:
                break
            handle(bridge, line)
    finally:
        bridge.stop_office()


if __name__ == "__main__":
    main()
