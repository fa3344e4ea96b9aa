import { lazy, Suspense, useEffect, useState, type ReactNode } from "react";
import { isDesktop, systemApi, type StoreFatal } from "../api";
import { COLORS } from "../theme";
import { KitGate, PlainSpin } from "./kitGate";

// The stop screen is rare and heavy; it is fetched only when the store is blocked.
const StopScreen = lazy(() => import("./StopScreen").then((m) => ({ default: m.StopScreen })));

/** Asks the back end once whether the database is blocked; shows the stop screen or the interface. */
export function StopScreenGate({ children }: { children: ReactNode }) {
  const desktop = isDesktop();
  const [state, setState] = useState<"checking" | "running" | StoreFatal>(desktop ? "checking" : "running");
  useEffect(() => {
    if (!desktop) return;
    systemApi
      .fatal()
      .then((r: StoreFatal | null) => setState(r && typeof r === "object" && "message" in r ? { ...r, backups: r.backups ?? [] } : "running"))
      .catch(() => setState("running"));
  }, [desktop]);
  if (state === "running") return <>{children}</>;
  const waiting = (
    <div style={{ height: "100vh", background: COLORS.bg, display: "flex", alignItems: "center", justifyContent: "center" }}>
      <PlainSpin size={32} />
    </div>
  );
  if (state === "checking") return waiting;
  return (
    <KitGate>
      <Suspense fallback={waiting}>
        <StopScreen fatal={state} />
      </Suspense>
    </KitGate>
  );
}
