import { Spin } from "antd";
import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from "react";
import { createHashRouter, Navigate, type RouteObject } from "react-router-dom";
import Dashboard from "../pages/Dashboard";
import Projects from "../pages/Projects";
import { ProjectProvider } from "../stores/ProjectProvider";
import { AppFrame } from "./AppFrame";
import { PageErrorBoundary, RootErrorPage } from "./errors";
import { NAV_ITEMS, OLD_CHECK_REDIRECTS } from "./nav";
import { NotFound, Placeholder } from "./Placeholder";

type Page = ComponentType | LazyExoticComponent<ComponentType>;

const PAGES: Record<string, Page> = {
  dashboard: Dashboard,
  "tender-projects": Projects,
  "tender-upload": lazy(() => import("../pages/UploadPage")),
  "tender-parse": lazy(() => import("../pages/ParseResult")),
  "bid-generate": lazy(() => import("../pages/GenerateWizard")),
  "bid-editor": lazy(() => import("../pages/Editor")),
  "bid-precheck": lazy(() => import("../pages/Precheck")),
  "company-profile": lazy(() => import("../pages/CompanyProfile")),
  "company-knowledge": lazy(() => import("../pages/Knowledge")),
  "company-practice": lazy(() => import("../pages/PracticeLib")),
  "company-material": lazy(() => import("../pages/MaterialLib")),
  stats: lazy(() => import("../pages/Statistics")),
  settings: lazy(() => import("../pages/Settings")),
};

function PageSpinner() {
  return (
    <div style={{ height: "16rem", display: "flex", alignItems: "center", justifyContent: "center" }}>
      <Spin />
    </div>
  );
}

export const routes: RouteObject[] = [
  {
    path: "/",
    element: (
      <ProjectProvider>
        <AppFrame />
      </ProjectProvider>
    ),
    errorElement: <RootErrorPage />,
    children: [
      { index: true, element: <Navigate to="/dashboard" replace /> },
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
      { path: "*", element: <NotFound /> },
    ],
  },
];

export const createRouter = () => createHashRouter(routes);
