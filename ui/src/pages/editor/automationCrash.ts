import { useEffect, useState } from "react";
import { bridge } from "../../api/client";

/**
 * Under `--automation` only: the event "vorla:test-crash" makes the page throw while rendering,
 * so browser tests can drive the error boundary and its rescue of an unsaved body.
 */
export function useAutomationCrash(): void {
  const [boom, setBoom] = useState(false);
  useEffect(() => {
    if (!bridge()?.automation) return;
    const f = () => setBoom(true);
    window.addEventListener("vorla:test-crash", f);
    return () => window.removeEventListener("vorla:test-crash", f);
  }, []);
  if (boom) throw new Error("自动化测试触发的页面错误");
}
