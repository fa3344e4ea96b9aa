import type { SentenceDiff } from "./revise";

const box: React.CSSProperties = { maxHeight: 320, overflow: "auto", border: "1px solid #f0f0f0", padding: 6, flex: 1 };

/** "改前" and "改后" side by side, changed sentences struck out in red or set in green. */
export function DiffView({ diff }: { diff: SentenceDiff }) {
  return (
    <div style={{ display: "flex", gap: 8 }} data-testid="diff-view">
      <div style={{ flex: 1 }}>
        <b>改前</b>
        <div style={box}>
          {diff.before.map((s, i) => (
            <span key={i} style={s.changed ? { color: "#cf1322", background: "#fff1f0", textDecoration: "line-through" } : undefined}>{s.text}</span>
          ))}
        </div>
      </div>
      <div style={{ flex: 1 }}>
        <b>改后</b>
        <div style={box}>
          {diff.after.map((s, i) => (
            <span key={i} style={s.changed ? { color: "#389e0d", background: "#f6ffed" } : undefined}>{s.text}</span>
          ))}
        </div>
      </div>
    </div>
  );
}
