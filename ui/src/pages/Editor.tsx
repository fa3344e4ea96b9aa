import { MenuFoldOutlined, MenuOutlined, MenuUnfoldOutlined } from "@ant-design/icons";
import type { Editor as TEditor } from "@tiptap/core";
import type { EditorView } from "@tiptap/pm/view";
import { EditorContent, useEditor } from "@tiptap/react";
import { Alert, App, Button, Card, Col, Modal, Progress, Row, Space, Typography } from "antd";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useBlocker, useLocation } from "react-router-dom";
import { bidApi, isDesktop, openDialog, systemApi, windowActions } from "../api";
import { registerCloseHandler, registerRescueSource } from "../frame/rescue";
import { NoProjectHint } from "../NoProjectHint";
import { ErrorAlert } from "../shared/ErrorAlert";
import { docTypeLabel, isDocType } from "../shared/precheck";
import { useGenJob } from "../stores/genJobStore";
import { readLocalParam } from "../stores/localParams";
import { useProject } from "../stores/ProjectProvider";
import { useMounted } from "../useMounted";
import { locatePassage, placeholderHits, type HeadingEntry } from "./editor/docOps";
import { bodyFacts, sameHeadings, type BodyFacts } from "./editor/bodyFacts";
import { FindReplace } from "./editor/FindReplace";
import { autosaveDelay, matchOutline } from "./editor/model";
import { stopLinks } from "./editor/ReadOnlyBody";
import { bidExtensions, setAssetResolver } from "./editor/schema";
import { CaretBlock } from "./editor/caretBlock";
import { HeldBlock } from "./editor/heldBlock";
import { ClickCaret } from "./editor/clickCaret";
import { ScrollKeep } from "./editor/scrollKeep";
import { NearBlocks } from "./editor/nearBlocks";
import { TypedText } from "./editor/typing";
import { SelectionBar } from "./editor/SelectionBar";
import { VersionDrawer, type SnapshotRow } from "./editor/VersionDrawer";
import { OutlinePane, parseOutline, type OutlineEntry } from "./editor/OutlinePane";
import { LongGenBanner, useLongLock } from "./editor/longgen/LongGenBanner";
import { GenProgressCard } from "./editor/GenProgress";
import { LongGenDialog } from "./editor/longgen/LongGenDialog";
import { useAutomationCrash } from "./editor/automationCrash";
import { PageMarks } from "./editor/pageMarks";
import { bodyHtml, warmBodyHtml } from "./editor/bodyHtml";
import { holdBackground, whenQuiet } from "./editor/idle";
import { Gate } from "./editor/gate";
import { createBodyCounts, createSaveStatus, SaveFlag, WithChars, WithSaving, WithVersion } from "./editor/saveStatus";
import { afterPaint, instrument, point, probing, rendered, span, timed } from "./editor/perfProbe";
import { bridge } from "../api/client";
import { useCompanyData } from "./editor/companyData";
import { EditingBar, type EditingTool } from "./editor/EditingBar";
import { DocPicker } from "./editor/DocPicker";
import { SideColumn } from "./editor/SideColumn";
import { QuestionDrawer } from "./editor/QuestionDrawer";
import { ReviseDrawer } from "./editor/ReviseDrawer";
import { autoInsertFigures, FigureDialog } from "./editor/FigureDialog";
import { FillDialog } from "./editor/FillDialog";
import { ProofDialog } from "./editor/ProofDialog";
import { fitZoom, paperVars, readLayout, type PaperLayout } from "./editor/paper";
import "./editor/editor.css";
import { useBidExports } from "./exports/useBidExports";
import { OneShotDialog, PipelineBanner } from "./exports/OneShotDialog";
import { generationMode } from "./exports/oneShot";
import { isLocked, usePipelineLock } from "./exports/pipelineLock";
import { pipelineRunners } from "./exports/pipelineRunners";
import { PaperPreview } from "../docx-engine/PaperPreview";
import { useNarrowWindow } from "../shared/useNarrowWindow";

interface BidDoc {
  id: number;
  projectId: number;
  docType: string;
  content: string;
  outlineJson: string;
  version: number;
}
type Pending = { kind: "type"; value: string } | { kind: "project"; id: number | null } | { kind: "route" } | { kind: "close" } | null;

point("editor.module");

// The longest a body waits for the paper's layout and zoom.
const PAPER_WAIT_MS = 2000;
const msg = (e: unknown) => (e instanceof Error ? e.message : String(e));
const hhmm = (d: Date) => `${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;

export default function EditorPage() {
  const renderStart = probing() ? performance.now() : 0;
  rendered("EditorPage");
  point("page.render");
  const { message } = App.useApp();
  const location = useLocation();
  const routeState = (location.state ?? {}) as { docType?: string; locateText?: string; locatePlaceholder?: boolean; openLong?: boolean; keepChapters?: boolean };
  const { projectId, projects, ready, selectProject, commitProject, registerSwitchGuard, reload: reloadProjects } = useProject();
  const mounted = useMounted();
  useAutomationCrash();

  const [docType, setDocType] = useState<string>(isDocType(routeState.docType) ? routeState.docType : "technical");
  const [doc, setDoc] = useState<BidDoc | null>(null);
  const docRef = useRef<BidDoc | null>(null);
  const [status] = useState(createSaveStatus);
  const dirtyRef = useRef(false);
  const changeSeq = useRef(0);
  const [conflict, setConflict] = useState<string | null>(null);
  const [intervalSec, setIntervalSec] = useState<number | null>(null);
  const timer = useRef<number | null>(null);
  const firstChange = useRef<number | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [pending, setPending] = useState<Pending>(null);
  const [switchSaving, setSwitchSaving] = useState(false);
  const [findOpen, setFindOpen] = useState(false);
  const [versionsOpen, setVersionsOpen] = useState(false);
  const [versionRows, setVersionRows] = useState<SnapshotRow[]>([]);
  const [versionsBusy, setVersionsBusy] = useState(false);
  const [outline, setOutline] = useState<OutlineEntry[]>([]);
  const [headings, setHeadings] = useState<HeadingEntry[]>([]);
  const [counts] = useState(createBodyCounts);
  const [placeholders, setPlaceholders] = useState(0);
  const [sources, setSources] = useState<BodyFacts["sources"]>([]);
  const [showOutline, setShowOutline] = useState(true);
  const [showSide, setShowSide] = useState(true);
  const [zoom, setZoom] = useState<"fit" | number>("fit");
  const [layout, setLayout] = useState<PaperLayout | null>(null);
  const [canvasEl, setCanvasEl] = useState<HTMLDivElement | null>(null);
  const [fit, setFit] = useState(1);
  const [fitTaken, setFitTaken] = useState(false);
  const [layoutAsked, setLayoutAsked] = useState(false);
  // A body goes in once the paper has its fonts and zoom: either one changing afterwards restyles
  // every element of the body, half a second and more on a long one.
  const [paperReady] = useState(() => new Gate());
  const marksRef = useRef<HTMLDivElement | null>(null);
  const located = useRef(false);
  const keyRef = useRef("");
  const key = `${projectId ?? ""}:${docType}`;
  keyRef.current = key;
  // The body is asked for while the page is first drawn, not once it has been: the loading below
  // takes that answer when it is for the same document.
  const early = useRef<{ key: string; answer: Promise<unknown> } | null>(null);
  const earlyLayout = useRef<Promise<unknown> | null>(null);
  const drawn = useRef(false);
  if (!drawn.current) {
    drawn.current = true;
    // So is the paper's layout, which the body waits for.
    earlyLayout.current = systemApi.docLayoutGet();
    earlyLayout.current.catch(() => undefined);
    if (projectId !== null) {
      const answer = bidApi.getOrCreate(projectId, docType);
      // Its failure is reported where it is taken.
      answer.catch(() => undefined);
      early.current = { key, answer };
    }
  }

  const gen = useGenJob(projectId, docType);
  const genRunning = gen.state.running;
  const genRef = useRef(genRunning);
  const long = useLongLock(projectId, docType);
  const [longOpen, setLongOpen] = useState(routeState.openLong === true);
  const [askOpen, setAskOpen] = useState(false);
  const [reviseOpen, setReviseOpen] = useState(false);
  const [tool, setTool] = useState<EditingTool | null>(null);
  // Either job owns the body while it runs: no edits count and no automatic save runs.
  genRef.current = genRunning || long.running;

  const setDirty = (v: boolean) => {
    dirtyRef.current = v;
    status.set({ dirty: v });
  };
  const clearTimer = () => {
    if (timer.current !== null) window.clearTimeout(timer.current);
    timer.current = null;
    firstChange.current = null;
  };

  const editorRef = useRef<TEditor | null>(null);
  // The pending read of the counters (its canceller).
  const derivedTimer = useRef<(() => void) | null>(null);
  const refresh = useCallback(() => {
    const ed = editorRef.current;
    if (!ed) return;
    // Per-block figures: after an edit only the edited blocks are read again. Unchanged figures
    // keep their old objects so the outline and the side column are not drawn again.
    const f = timed("counters", () => bodyFacts(ed.state.doc));
    setHeadings((prev) => (sameHeadings(prev, f.headings) ? prev : f.headings));
    counts.set({ chars: f.chars });
    setPlaceholders(f.placeholders);
    setSources((prev) => (JSON.stringify(prev) === JSON.stringify(f.sources) ? prev : f.sources));
  }, [counts]);

  const saveRef = useRef<(reason: string) => Promise<boolean>>(async () => false);
  const intervalRef = useRef<number | null>(null);
  intervalRef.current = intervalSec;
  const arm = useCallback(() => {
    const I = intervalRef.current;
    if (I === null) return;
    const now = Date.now();
    if (firstChange.current === null) firstChange.current = now;
    if (timer.current !== null) window.clearTimeout(timer.current);
    timer.current = window.setTimeout(async () => {
      timer.current = null;
      if (!dirtyRef.current || genRef.current || pipelineWritingRef.current) return;
      const ok = await saveRef.current("auto");
      if (ok) status.set({ lastAuto: hhmm(new Date()) });
      else if (dirtyRef.current && !conflictRef.current) {
        firstChange.current = Date.now();
        arm();
      }
    }, autosaveDelay(I * 1000, firstChange.current, now));
  }, []);
  const conflictRef = useRef<string | null>(null);
  conflictRef.current = conflict;

  const markDirty = useCallback(() => {
    changeSeq.current += 1;
    setDirty(true);
    arm();
  }, [arm]);

  // The options keep their identity across renders: the editor compares them on every render of
  // this page and, on any difference, sets its view's props and state again; such a pass between a
  // click and the editor reading the selection wrote the old caret back over the one just placed.
  const pasteRef = useRef<(view: EditorView, event: ClipboardEvent) => boolean>(() => false);
  const updateRef = useRef(() => {});
  const editorOptions = useMemo(
    () => ({
      extensions: [...bidExtensions(), CaretBlock, ClickCaret, ScrollKeep, NearBlocks, TypedText, HeldBlock],
      content: "<p></p>",
      immediatelyRender: true,
      shouldRerenderOnTransaction: false,
      // Read-only until a body is loaded; set before the view exists.
      onBeforeCreate: ({ editor: ed }: { editor: TEditor }) => ed.setOptions({ editable: false }),
      editorProps: {
        attributes: { class: "vorla-prose", "data-testid": "bid-body" },
        handleDOMEvents: { click: (_v: EditorView, e: MouseEvent) => stopLinks(e) },
        handlePaste: (view: EditorView, event: ClipboardEvent) => pasteRef.current(view, event),
      },
      onUpdate: () => updateRef.current(),
    }),
    [],
  );
  updateRef.current = () => {
    // Counted once the writer pauses, not between keys.
    derivedTimer.current?.();
    derivedTimer.current = whenQuiet(refresh, 300);
    if (!genRef.current) markDirty();
  };
  pasteRef.current = (view, event) => {
    const items = [...(event.clipboardData?.items ?? [])].filter((i) => i.kind === "file" && i.type.startsWith("image/"));
    let files = items.map((i) => i.getAsFile()).filter((f): f is File => !!f);
    if (files.length === 0) files = [...(event.clipboardData?.files ?? [])].filter((f) => f.type.startsWith("image/"));
    if (files.length === 0) return false;
    event.preventDefault();
    if (!isDesktop()) {
      message.info("请在桌面端粘贴图片（浏览器预览不支持）");
      return true;
    }
    pasteImages(view.state.selection.from, files);
    return true;
  };
  const editor = useEditor(editorOptions);
  editorRef.current = editor;
  useEffect(() => {
    if (editor) instrument(editor);
  }, [editor]);

  const pasteImages = async (start: number, files: File[]) => {
    const ed = editorRef.current;
    if (!ed) return;
    // The insertion point follows every later edit while the images upload.
    let at = start;
    const follow = ({ transaction }: { transaction: { mapping: { map: (p: number) => number } } }) => {
      at = transaction.mapping.map(at);
    };
    ed.on("transaction", follow);
    setError(null);
    try {
      for (const f of files) {
        const b64 = await new Promise<string>((resolve, reject) => {
          const r = new FileReader();
          r.onload = () => {
            const s = String(r.result ?? "");
            const i = s.indexOf(",");
            if (i < 0) reject(new Error("读取剪贴板图片失败"));
            else resolve(s.slice(i + 1));
          };
          r.onerror = () => reject(new Error("读取剪贴板图片失败"));
          r.readAsDataURL(f);
        });
        const picked = (await bidApi.putPastedImage(b64)) as { assetRef: string };
        const node = ed.schema.nodes.image.create({ src: picked.assetRef, alt: "插图" });
        ed.off("transaction", follow);
        ed.view.dispatch(ed.state.tr.insert(at, node));
        at += 1;
        ed.on("transaction", follow);
      }
    } catch (e) {
      setError(`粘贴图片失败：${msg(e)}`);
    } finally {
      ed.off("transaction", follow);
    }
  };

  const warmStop = useRef<(() => void) | null>(null);
  useEffect(() => () => {
    warmStop.current?.();
    derivedTimer.current?.();
  }, []);
  const applyBody = useCallback(
    (html: string) => {
      const ed = editorRef.current;
      if (!ed) return;
      timed("load.setContent", () => ed.chain().setMeta("addToHistory", false).setContent(html || "<p></p>", { emitUpdate: false }).run());
      // The passes over the whole new body wait until it has been shown and the writer pauses.
      holdBackground();
      if (probing()) {
        point("load.set");
        requestAnimationFrame(() => point("load.frame"));
        afterPaint(() => point("load.painted"));
      }
      warmStop.current?.();
      warmStop.current = warmBodyHtml(ed);
      // The counters of a new body are read after it has been painted: drawing the outline and the
      // side column again takes a long body's first paint 150 ms further off otherwise.
      derivedTimer.current?.();
      let stop: (() => void) | null = null;
      let live = true;
      afterPaint(() => {
        if (live) stop = whenQuiet(refresh, 50);
      });
      derivedTimer.current = () => {
        live = false;
        stop?.();
      };
    },
    [refresh],
  );

  const save = useCallback(
    async (reason: string): Promise<boolean> => {
      const d = docRef.current;
      const ed = editorRef.current;
      if (!d || !ed) return false;
      const startKey = keyRef.current;
      const seq = changeSeq.current;
      const html = timed("save.serialise", () => bodyHtml(ed));
      try {
        const sent = probing() ? performance.now() : 0;
        const version = (await bidApi.saveContent(d.id, html, d.version, reason)) as number;
        if (sent) span("save.ipc", performance.now() - sent);
        if (keyRef.current !== startKey || !mounted.current) return false;
        // The page's own copy of the document is left as it is: only the version shown changes.
        docRef.current = { ...d, version, content: html };
        // A volume's first body moves the project's stage on ("待编制" → "编制中"): the shared list is read again.
        if (!(d.content ?? "").trim()) void reloadProjects();
        status.set({ version });
        setConflict(null);
        if (changeSeq.current === seq) {
          clearTimer();
          setDirty(false);
        } else {
          // Typed during the save: still unsaved, so the automatic save goes on.
          firstChange.current = null;
          arm();
        }
        return true;
      } catch (e) {
        const m = msg(e);
        if (m.includes("已在别处被修改")) {
          setConflict(m);
          clearTimer();
        } else message.error(`保存失败：${m}`);
        return false;
      }
    },
    [arm, message, mounted, reloadProjects],
  );
  saveRef.current = save;

  const saveThenReread = useCallback(async () => {
    const d = docRef.current;
    if (!d) return null;
    if (dirtyRef.current && !(await save("manual"))) return null;
    try {
      const fresh = (await bidApi.get(d.id)) as BidDoc;
      return fresh;
    } catch (e) {
      message.error(`读取标书失败：${msg(e)}`);
      return null;
    }
  }, [save, message]);

  const applyDocument = useCallback(
    (d: { content: string; version: number }) => {
      const cur = docRef.current;
      if (!cur) return;
      const next = { ...cur, content: d.content, version: d.version };
      docRef.current = next;
      setDoc(next);
      status.set({ version: d.version });
      applyBody(d.content);
      clearTimer();
      setDirty(false);
      setConflict(null);
    },
    [applyBody],
  );

  // Settings and layout, once.
  useEffect(() => {
    readLocalParam("param.autosaveSec").then((s) => mounted.current && setIntervalSec(s));
    setAssetResolver((hash) => bidApi.assetDataUri(hash) as Promise<string | null>);
    const asked = earlyLayout.current ?? systemApi.docLayoutGet();
    earlyLayout.current = null;
    asked
      .then((l) => mounted.current && setLayout(readLayout(l)))
      .catch((e) => message.error(`操作失败：${msg(e)}`))
      .finally(() => mounted.current && setLayoutAsked(true));
    return () => setAssetResolver(null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useEffect(() => {
    if (intervalSec !== null && dirtyRef.current) arm();
  }, [intervalSec, arm]);

  // Loading the document of the current project and type.
  useEffect(() => {
    if (!editor || projectId === null) return;
    clearTimer();
    docRef.current = null;
    setDoc(null);
    status.set({ version: null });
    editor.setEditable(false, false);
    editor.chain().setMeta("addToHistory", false).setContent("<p></p>", { emitUpdate: false }).run();
    const startKey = key;
    point("load.fetch");
    const pre = early.current;
    early.current = null;
    const answer = pre && pre.key === startKey ? pre.answer : bidApi.getOrCreate(projectId, docType);
    Promise.all([answer, paperReady.wait(PAPER_WAIT_MS)])
      .then(([raw]) => {
        point("load.fetched");
        const d = raw as BidDoc;
        if (!mounted.current || keyRef.current !== startKey || d.projectId !== projectId || d.docType !== docType) return;
        docRef.current = d;
        setDoc(d);
        status.set({ version: d.version });
        editor.setEditable(!genRef.current, false);
        applyBody(d.content);
        clearTimer();
        changeSeq.current += 1;
        setDirty(false);
        status.set({ lastAuto: null });
        setConflict(null);
        setOutline(parseOutline(d.outlineJson));
        if (!located.current) {
          located.current = true;
          if (routeState.locateText) {
            const r = locatePassage(editor.state.doc, routeState.locateText);
            if (r) {
              editor.chain().focus().setTextSelection(r).scrollIntoView().run();
              message.success("已定位并选中该段，可用上方浮条的「重写」直接降重");
            } else message.warning("没能在正文里定位到这一段（可能已被改写或删除）");
          } else if (routeState.locatePlaceholder) nextPlaceholder();
        }
      })
      .catch((e) => {
        if (mounted.current && keyRef.current === startKey) message.error(`加载标书失败：${msg(e)}`);
      });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor, projectId, docType]);

  // Read-only while chapters are generated; each finished chapter replaces the body.
  const pipelineWriting = isLocked(usePipelineLock(), projectId, docType, doc?.id);
  const pipelineWritingRef = useRef(pipelineWriting);
  pipelineWritingRef.current = pipelineWriting;
  const [oneShot, setOneShot] = useState<{ open: boolean; auto?: boolean; chained?: boolean }>({ open: false });
  useEffect(() => {
    if (!editor || !docRef.current) return;
    // Only a real change: setting it again redraws the view, which would draw the editor's last
    // known caret over one the writer has just placed.
    const editable = !genRunning && !long.running && !pipelineWriting;
    if (editor.isEditable !== editable) editor.setEditable(editable, false);
  }, [editor, genRunning, long.running, pipelineWriting]);
  const figuresQuietly = useCallback(() => {
    const asked = keyRef.current;
    void autoInsertFigures(editorRef.current, projectId, () => keyRef.current === asked && mounted.current, null);
  }, [projectId, mounted]);
  long.useReload(async (finished) => {
    const d = docRef.current;
    if (!d) return;
    const asked = keyRef.current;
    try {
      const fresh = (await bidApi.get(d.id)) as BidDoc;
      if (keyRef.current !== asked || !mounted.current) return;
      applyDocument(fresh);
      if (finished) {
        editorRef.current?.setEditable(!pipelineWritingRef.current, false);
        figuresQuietly();
      }
    } catch (e) {
      message.error(`读取标书失败：${msg(e)}`);
    }
  });
  // A completed chapter-by-chapter run gets its missing figures too.
  const figuresAfter = useRef(gen.state.doneSeq);
  useEffect(() => {
    if (genRunning || !gen.state.completed || figuresAfter.current === gen.state.doneSeq) return;
    figuresAfter.current = gen.state.doneSeq;
    figuresQuietly();
  }, [genRunning, gen.state.completed, gen.state.doneSeq, figuresQuietly]);
  const lastSeq = useRef(gen.state.doneSeq);
  useEffect(() => {
    if (gen.state.doneSeq === lastSeq.current) return;
    lastSeq.current = gen.state.doneSeq;
    if (gen.state.lastDocHtml && gen.state.lastVersion !== undefined) applyDocument({ content: gen.state.lastDocHtml, version: gen.state.lastVersion });
  }, [gen.state.doneSeq, gen.state.lastDocHtml, gen.state.lastVersion, applyDocument]);

  // Rescue of the body if the page crashes.
  useEffect(
    () =>
      registerRescueSource(() => {
        const d = docRef.current;
        const ed = editorRef.current;
        if (!d || !ed) return null;
        return { docId: d.id, version: d.version, html: ed.getHTML(), dirty: dirtyRef.current };
      }),
    [],
  );

  // Under automation: the saved form beside a whole-body serialisation, for the browser tests.
  useEffect(() => {
    if (!bridge()?.automation) return;
    const w = window as unknown as { __vorlaEditorHtml?: () => string[] };
    w.__vorlaEditorHtml = () => {
      const ed = editorRef.current;
      return ed ? [bodyHtml(ed), ed.getHTML()] : [];
    };
    return () => {
      delete w.__vorlaEditorHtml;
    };
  }, []);

  // Closing the window saves a dirty body first; the dialog decides when that fails.
  useEffect(
    () =>
      registerCloseHandler(async () => {
        if (!dirtyRef.current || !docRef.current) return true;
        if (await saveRef.current("auto")) return true;
        setPending({ kind: "close" });
        return false;
      }),
    [],
  );

  // Project switch veto.
  useEffect(
    () =>
      registerSwitchGuard((id) => {
        if (!dirtyRef.current) return false;
        setPending({ kind: "project", id });
        return true;
      }),
    [registerSwitchGuard],
  );

  const blocker = useBlocker(({ currentLocation, nextLocation }) => dirtyRef.current && currentLocation.pathname !== nextLocation.pathname);
  useEffect(() => {
    if (blocker.state === "blocked") setPending({ kind: "route" });
  }, [blocker.state]);

  // Ctrl+S and Ctrl+F for the whole window while the page is open.
  const manualSave = useCallback(async () => {
    status.set({ saving: true });
    try {
      if (await save("manual")) {
        status.set({ lastAuto: null });
        message.success("已保存");
      }
    } finally {
      status.set({ saving: false });
    }
  }, [save, message]);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || e.altKey) return;
      const k = e.key.toLowerCase();
      if (k === "s") {
        e.preventDefault();
        if (docRef.current) manualSave();
      } else if (k === "f") {
        e.preventDefault();
        setFindOpen(true);
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [manualSave]);

  useEffect(() => () => clearTimer(), []);

  const proceed = (p: Pending) => {
    setPending(null);
    if (!p) return;
    if (p.kind === "project") commitProject(p.id);
    else if (p.kind === "type") setDocType(p.value);
    else if (p.kind === "close") windowActions.close();
    else if (blocker.state === "blocked") blocker.proceed();
  };
  const cancelPending = () => {
    if (pending?.kind === "route" && blocker.state === "blocked") blocker.reset();
    setPending(null);
  };
  const discardPending = () => {
    clearTimer();
    setDirty(false);
    proceed(pending);
  };
  const saveAndSwitch = async () => {
    setSwitchSaving(true);
    try {
      if (await save("manual")) proceed(pending);
    } finally {
      setSwitchSaving(false);
    }
  };

  const reloadLatest = async () => {
    const d = docRef.current;
    if (!d) return;
    try {
      const fresh = (await bidApi.get(d.id)) as BidDoc;
      applyDocument(fresh);
      status.set({ lastAuto: null });
      message.success(`已刷新到第 ${fresh.version} 版`);
    } catch (e) {
      message.error(`刷新失败：${msg(e)}`);
    }
  };

  function nextPlaceholder() {
    const ed = editorRef.current;
    if (!ed) return;
    const hits = placeholderHits(ed.state.doc);
    setPlaceholders(hits.length);
    if (hits.length === 0) {
      message.info("正文里没有残留占位符了");
      return;
    }
    const end = ed.state.selection.to;
    const hit = hits.find((h) => h.from >= end) ?? hits[0];
    ed.chain().focus().setTextSelection(hit).scrollIntoView().run();
  }

  const saveOutline = useCallback(async (list: OutlineEntry[]) => {
    setOutline(list);
    const d = docRef.current;
    if (!d) return;
    try {
      await bidApi.saveOutline(d.id, JSON.stringify(list.map((o) => ({ title: o.title }))));
    } catch (e) {
      message.error(`保存大纲失败：${msg(e)}`);
    }
  }, [message]);
  // Stable callbacks for the outline pane and the side column, so a render of the page alone
  // (a save, the unsaved flag) does not draw them again.
  const regenerateRef = useRef<(i: number) => void>(() => {});
  regenerateRef.current = (i) =>
    gen.run({
      onlySections: [i],
      beforeStart: async () => {
        if (dirtyRef.current && !(await saveRef.current("manual"))) throw new Error("正文没能先保存");
      },
    });
  const onRegenerate = useCallback((i: number) => regenerateRef.current(i), []);
  const saveIfDirty = useCallback(async () => !dirtyRef.current || (await saveRef.current("manual")), []);

  const openVersions = async () => {
    const d = docRef.current;
    if (!d) return;
    setVersionsBusy(true);
    try {
      setVersionRows((await bidApi.snapshotList(d.id)) as SnapshotRow[]);
      setVersionsOpen(true);
    } catch (e) {
      message.error(`读取版本历史失败：${msg(e)}`);
    } finally {
      setVersionsBusy(false);
    }
  };

  // The bars are drawn only when their inputs change: their callbacks keep their identity.
  const onDocType = useCallback((v: string) => (dirtyRef.current ? setPending({ kind: "type", value: v }) : setDocType(v)), []);
  const pictureRef = useRef<(seal: boolean) => Promise<void>>(async () => {});
  const onPicture = useCallback((seal: boolean) => void pictureRef.current(seal), []);
  const openFind = useCallback(() => setFindOpen(true), []);
  const insertPicked = async (seal: boolean) => {
    if (!isDesktop()) {
      message.info("请在桌面端插入图片（浏览器预览不支持原生文件对话框）");
      return;
    }
    const path = await openDialog({ multiple: false, filters: [{ name: "图片", extensions: ["png", "jpg", "jpeg", "webp", "bmp"] }] }).catch(() => null);
    if (!path || Array.isArray(path)) return;
    setError(null);
    try {
      const p = (await bidApi.pickImage(path)) as { assetRef: string; width: number; height: number; bytes: number } | null;
      if (!p || !editor) return;
      editor.chain().focus().insertContent({ type: "image", attrs: seal ? { src: p.assetRef, dataSeal: "page", alt: "盖章页" } : { src: p.assetRef, alt: "插图" } }).run();
      const kb = Math.round(p.bytes / 1024);
      message.success(seal ? `已插入盖章页（${p.width}×${p.height}，约 ${kb}KB），导出时独占一页` : `已插入图片（${p.width}×${p.height}，约 ${kb}KB）`);
    } catch (e) {
      setError(`插入图片失败：${msg(e)}`);
    }
  };
  pictureRef.current = insertPicked;

  useEffect(() => {
    if (!canvasEl) return;
    const ro = new ResizeObserver(() => {
      setFit(fitZoom(canvasEl.clientWidth));
      setFitTaken(true);
    });
    ro.observe(canvasEl);
    return () => ro.disconnect();
  }, [canvasEl]);
  const company = useCompanyData(projectId);

  const matches = useMemo(() => matchOutline(outline.map((o) => o.title), headings.map((h) => h.text)), [outline, headings]);

  const exportsUi = useBidExports({ projectId, projectName: projects.find((p) => p.id === projectId)?.name, docType, hasDoc: !!doc, get dirty() {
    return dirtyRef.current;
  }, save: () => save("manual") });

  useLayoutEffect(() => {
    if (fitTaken && layoutAsked) paperReady.open();
  }, [fitTaken, layoutAsked, paperReady]);

  // The page and everything it drew again, when the bench asks.
  useLayoutEffect(() => {
    if (renderStart) span("render.EditorPage", performance.now() - renderStart);
    point("page.committed");
  });

  if (ready && projects.length === 0) return <NoProjectHint hint="还没有招标项目。标书正文挂在项目下，请先在「招标项目」新建项目" />;

  const zoomValue = zoom === "fit" ? fit : zoom;
  // A narrow window stacks the three columns, each at full width.
  const stacked = useNarrowWindow();
  const bodySpan = stacked ? 24 : 24 - (showOutline ? 4 : 0) - (showSide ? 6 : 0);
  const outlineTip = showOutline ? "收起大纲栏" : "展开大纲栏";
  const sideTip = showSide ? "收起应答栏" : "展开应答栏";

  return (
    <div className="bid-editor-page">
      <Typography.Title level={4} style={{ marginTop: 0 }}>标书编辑器</Typography.Title>
      <Typography.Paragraph type="secondary">
        按章节撰写投标正文，可调用 AI 生成、插入企业资料，完成后导出 Word。字数 <WithChars store={counts}>{(n) => n}</WithChars>
        <SaveFlag store={status} />
      </Typography.Paragraph>
      <Space wrap style={{ marginBottom: 12 }}>
        <DocPicker projectId={projectId} projects={projects} docType={docType} onProject={selectProject} onDocType={onDocType} />
        <WithSaving store={status}>
          {(saving) => (
            <Button
              type="primary"
              data-doc="editor-save"
              loading={saving}
              disabled={!doc}
              onClick={manualSave}
              title={intervalSec === null ? "快捷键 Ctrl+S" : `快捷键 Ctrl+S；每 ${intervalSec} 秒自动保存一次`}
            >
              <WithVersion store={status}>{(v) => `保存${doc && v !== null ? ` · v${v}` : ""}`}</WithVersion>
            </Button>
          )}
        </WithSaving>
        {placeholders > 0 && (
          <Button danger data-doc="next-placeholder" onClick={nextPlaceholder}>{`下一处待补（${placeholders}）`}</Button>
        )}
        {placeholders > 1 && (
          <Button disabled={long.running} onClick={() => setTool("fill")} title="所有待补在一个面板里填：每处写好了要填什么，施工参数带 AI 建议值">集中填写</Button>
        )}
        {exportsUi.buttons}
        <Button data-doc="one-shot" type="primary" ghost disabled={!doc || projectId == null} onClick={() => setOneShot({ open: true })}>一键成稿</Button>
        <Button data-doc="version-history" loading={versionsBusy} disabled={!doc} onClick={openVersions} title="查看并恢复历史版本">版本历史</Button>
        <Button disabled={projectId === null} onClick={() => setAskOpen(true)} title="问招标文件、评分点、工程概况、企业资料，回答带出处">问答</Button>
        <Button disabled={!doc || projectId === null} onClick={() => setReviseOpen(true)} title="用对话说整篇要怎么改，AI 列出要改的小节，逐节对比后采纳">对话改稿</Button>
      </Space>
      <ErrorAlert message={error} onClose={() => setError(null)} />
      {exportsUi.notices}
      <PipelineBanner show={pipelineWriting} />
      {projectId != null && (
        <WithChars store={counts}>
          {(chars) => (
            <OneShotDialog
              key={`${projectId}:${docType}`}
              open={oneShot.open}
              onClose={() => setOneShot({ open: false })}
              projectId={projectId}
              docType={docType}
              projectName={projects.find((p) => p.id === projectId)?.name}
              mode={generationMode(docType, String(projects.find((p) => p.id === projectId)?.category ?? ""))}
              chars={chars}
              busy={genRunning}
              loaded={!!doc && doc.projectId === projectId && doc.docType === docType}
              pageDocument={() => { const d = docRef.current; return d && mounted.current ? { projectId: d.projectId, docType: d.docType, documentId: d.id } : null; }}
              chainLabel={oneShot.chained || (docType !== "technical" && docType !== "business") ? null : docTypeLabel(docType === "technical" ? "business" : "technical")}
              autoStart={oneShot.auto}
              dirty={dirtyRef.current}
              save={() => save("manual")}
              reloadBody={async () => { const d = docRef.current; if (d) applyDocument((await bidApi.get(d.id)) as BidDoc); }}
              onChain={(next) => { setDocType(next as typeof docType); setOneShot({ open: true, auto: true, chained: true }); }}
              runners={pipelineRunners({ editor: () => editorRef.current, projectId: () => projectId, pageKey: () => keyRef.current, docId: () => docRef.current?.id ?? null, isDirty: () => dirtyRef.current, save: () => saveRef.current("manual"), refresh })}
              singleSteps={["long", "fill", "figures"]}
              onSingleStep={(k) => (k === "long" ? setLongOpen(true) : k === "fill" ? setTool("fill") : k === "figures" ? void autoInsertFigures(editorRef.current, projectId, () => mounted.current, message) : undefined)}
            />
          )}
        </WithChars>
      )}
      {conflict && (
        <Alert
          type="warning"
          showIcon
          closable
          onClose={() => setConflict(null)}
          style={{ marginBottom: 12 }}
          data-testid="conflict-banner"
          message="这份正文已在别处被修改，本次保存未生效"
          description={
            <div>
              <div>{conflict}</div>
              <div>
                常见原因：同一份标书在生成向导 / 另一个页面里也被保存过。刷新会载入库里最新的那一版， 你在本页<b>未保存</b>的改动会丢；若要保留，先把正文复制出来再刷新。
              </div>
              <Button size="small" style={{ marginTop: 8 }} onClick={reloadLatest}>刷新到最新版（放弃本地改动）</Button>
            </div>
          }
        />
      )}
      <GenProgressCard job={gen.state} onStop={() => void gen.cancel()} testId="gen-card" />
      <LongGenBanner status={long.follower.status} onOpen={() => setLongOpen(true)} />
      <Row gutter={[12, 12]} wrap={stacked} className={`bid-editor-cols${stacked ? " bid-editor-stacked" : ""}`}>
        {showOutline && (
          <Col span={stacked ? 24 : 4} className="bid-col-outline">
            <OutlinePane
              editor={editor}
              outline={outline}
              headings={headings}
              matches={matches}
              genRunning={genRunning}
              saveOutline={saveOutline}
              refresh={refresh}
              onRegenerate={onRegenerate}
            />
          </Col>
        )}
        <Col span={bodySpan} style={{ minWidth: 0 }} className="bid-col-body">
          <Card
            size="small"
            className="bid-fill"
            title={
              <Space>
                <Button
                  size="small"
                  type="text"
                  icon={showOutline ? <MenuFoldOutlined /> : <MenuUnfoldOutlined />}
                  onClick={() => setShowOutline(!showOutline)}
                  title={outlineTip}
                  aria-label={outlineTip}
                />
                正文
              </Space>
            }
            extra={
              <Button
                size="small"
                type="text"
                icon={<MenuOutlined />}
                onClick={() => setShowSide(!showSide)}
                title={sideTip}
                aria-label={sideTip}
              />
            }
          >
            <PaperPreview
              projectId={projectId}
              docType={docType}
              save={async () => !dirtyRef.current || (await save("manual"))}
              bars={
                <>
                  <SelectionBar editor={editor} projectId={projectId} currentKey={() => keyRef.current} setError={setError} disabled={genRunning || !doc} />
                  <EditingBar
                    editor={editor}
                    projectId={projectId}
                    company={company}
                    loaded={!!doc}
                    genRunning={genRunning}
                    longRunning={long.running}
                    zoom={zoomValue}
                    onZoom={setZoom}
                    onFind={openFind}
                    onTool={setTool}
                    onPicture={onPicture}
                  />
                </>
              }
            >
            <div className="bid-canvas doc-canvas" ref={setCanvasEl}>
              <div className="doc-paper" data-testid="doc-paper" style={{ ...paperVars(layout), zoom: zoomValue } as React.CSSProperties}>
                <div className="doc-editor-body">
                  <EditorContent editor={editor} />
                </div>
                <div className="doc-page-marks" ref={marksRef}>
                  <PageMarks editor={editor} layer={marksRef} layout={layout} zoom={zoom === "fit" ? fit : zoom} active={!!doc} />
                </div>
              </div>
            </div>
            </PaperPreview>
          </Card>
        </Col>
        {showSide && (
          <Col span={stacked ? 24 : 6} className="bid-col-side">
            <SideColumn
              editor={editor}
              projectId={projectId}
              company={company}
              sources={sources}
              saveIfDirty={saveIfDirty}
            />
          </Col>
        )}
      </Row>
      <FindReplace
        open={findOpen}
        editor={editor}
        onClose={() => setFindOpen(false)}
        onEdited={() => {
          refresh();
        }}
      />
      <WithVersion store={status}>
        {(v) => (
          <VersionDrawer
            open={versionsOpen}
            rows={versionRows}
            doc={doc ? { id: doc.id, version: v ?? doc.version, docType: doc.docType } : null}
            onClose={() => setVersionsOpen(false)}
            setRows={setVersionRows}
            saveThenReread={saveThenReread}
            applyDocument={applyDocument}
          />
        )}
      </WithVersion>
      <FillDialog open={tool === "fill"} onClose={() => setTool(null)} editor={editor} projectId={projectId} onApplied={refresh} />
      <FigureDialog open={tool === "figure"} onClose={() => setTool(null)} editor={editor} projectId={projectId} />
      <ProofDialog open={tool === "proof"} onClose={() => setTool(null)} editor={editor} projectId={projectId} />
      <QuestionDrawer open={askOpen} onClose={() => setAskOpen(false)} projectId={projectId} />
      <ReviseDrawer
        open={reviseOpen}
        onClose={() => setReviseOpen(false)}
        editor={editor}
        projectId={projectId}
        docId={doc?.id ?? null}
        genRunning={genRunning || long.running}
        saveThenReread={saveThenReread}
      />
      {projectId !== null && (
        <LongGenDialog
          open={longOpen}
          onClose={() => setLongOpen(false)}
          projectId={projectId}
          docType={docType}
          follower={long.follower}
          keepChapters={routeState.keepChapters === true}
          beforeStart={async () => {
            if (dirtyRef.current && !(await saveRef.current("manual"))) throw new Error("正文没能先保存");
          }}
        />
      )}
      <Modal
        title="有未保存的修改"
        open={pending !== null}
        maskClosable={false}
        closable={false}
        onCancel={cancelPending}
        footer={[
          <Button key="c" onClick={cancelPending}>取消</Button>,
          <Button key="d" danger onClick={discardPending}>放弃更改</Button>,
          <Button key="s" type="primary" loading={switchSaving} onClick={saveAndSwitch}>保存并切换</Button>,
        ]}
      >
        {`当前正文有未保存的内容。${pending?.kind === "route" || pending?.kind === "close" ? "离开本页" : "切换后"}编辑区会用库里已保存的版本重载，这些改动将丢失。`}
      </Modal>
      <span hidden data-testid="doc-type-label">{docTypeLabel(docType)}</span>
    </div>
  );
}
