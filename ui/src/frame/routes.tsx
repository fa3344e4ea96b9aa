import { lazy, Suspense, useEffect, type ComponentType, type LazyExoticComponent } from "react";
import { createHashRouter, Navigate, useNavigate, type RouteObject } from "react-router-dom";
import { AppFrame } from "./AppFrame";
import { KitGate, PlainSpin } from "./kitGate";
import { PageErrorBoundary } from "./errors";
import { NAV_ITEMS, OLD_CHECK_REDIRECTS } from "./nav";
import { readAhead } from "./readAhead";
import type { IdleWindow } from "../pages/editor/idle";

type Page = ComponentType | LazyExoticComponent<ComponentType>;

const editorPage = readAhead(() => import("../pages/Editor"));

// Every page, the first one included, is its own chunk: the frame and its menu paint
// from the entry script alone, and the page's components arrive right after.
const PAGES: Record<string, Page> = {
  dashboard: lazy(() => import("../pages/Dashboard")),
  "tender-projects": lazy(() => import("../pages/Projects")),
  "tender-upload": lazy(() => import("../pages/UploadPage")),
  "tender-parse": lazy(() => import("../pages/ParseResult")),
  "bid-generate": lazy(() => import("../pages/GenerateWizard")),
  "bid-editor": editorPage.Page,
  "bid-precheck": lazy(() => import("../pages/Precheck")),
  "company-profile": lazy(() => import("../pages/CompanyProfile")),
  "company-knowledge": lazy(() => import("../pages/Knowledge")),
  "company-practice": lazy(() => import("../pages/PracticeLib")),
  "company-material": lazy(() => import("../pages/MaterialLib")),
  stats: lazy(() => import("../pages/Statistics")),
  settings: lazy(() => import("../pages/Settings")),
};

// The editor's code (the page, the editor and its schema) is read in the first idle time after
// start, where writers spend their hours: its first opening then waits for no chunk.
if (typeof window !== "undefined") {
  const whenIdle = () => {
    const w = window as IdleWindow;
    if (w.requestIdleCallback) w.requestIdleCallback(editorPage.read, { timeout: 5000 });
    else window.setTimeout(editorPage.read, 2000);
  };
  if (document.readyState === "complete") whenIdle();
  else window.addEventListener("load", whenIdle, { once: true });
}

const Placeholder = lazy(() => import("./Placeholder").then((m) => ({ default: m.Placeholder })));
const NotFound = lazy(() => import("./Placeholder").then((m) => ({ default: m.NotFound })));
const RootErrorPage = lazy(() => import("./ErrorScreens").then((m) => ({ default: m.RootErrorPage })));

function PageSpinner() {
  return (
    <div style={{ height: "16rem", display: "flex", alignItems: "center", justifyContent: "center" }}>
      <PlainSpin />
    </div>
  );
}

/** Whether the window's own address is still the start route ("#/", or no hash at all). */
export function atStartRoute(hash: string): boolean {
  return hash === "" || hash === "#" || hash === "#/";
}

/**
 * The start route goes on to the dashboard, but only while the window is still there: a page chosen
 * meanwhile (a click in the menu, which paints before the pages, or a link) is not undone by a
 * redirect that was decided before it.
 */
function StartRedirect() {
  const navigate = useNavigate();
  useEffect(() => {
    if (atStartRoute(window.location.hash)) navigate("/dashboard", { replace: true });
  }, [navigate]);
  return null;
}

export const routes: RouteObject[] = [
  {
    path: "/",
    element: (
      <KitGate project>
        <AppFrame />
      </KitGate>
    ),
    errorElement: (
      <KitGate>
        <Suspense fallback={null}>
          <RootErrorPage />
        </Suspense>
      </KitGate>
    ),
    children: [
      { index: true, element: <StartRedirect /> },
      ...NAV_ITEMS.map((item) => {
        const P = PAGES[item.key];
        return {
          path: item.path.slice(1),
          element: (
            <PageErrorBoundary key={item.key}>
              <Suspense fallback={<PageSpinner />}>{P ? <P /> : <Placeholder title={item.label} />}</Suspense>
            </PageErrorBoundary>
          ),
        };
      }),
      ...Object.entries(OLD_CHECK_REDIRECTS).map(([path, tab]) => ({
        path,
        element: <Navigate to={`/bid/precheck?tab=${tab}`} replace />,
      })),
      {
        path: "*",
        element: (
          <Suspense fallback={<PageSpinner />}>
            <NotFound />
          </Suspense>
        ),
      },
    ],
  },
];

export const createRouter = () => createHashRouter(routes);
