// The writing inputs every generation reads: project team, writing skill, project facts,
// service commitments and practice samples. Each panel reads its own record per project.
import { DeleteOutlined, PlusOutlined } from "@ant-design/icons";
import { Alert, App, Button, Col, Collapse, Input, Row, Select, Space, Tag, Tooltip, Typography } from "antd";
import { useCallback, useEffect, useMemo, useState } from "react";
import { bidApi, refusalText } from "../../../api";
import { practiceApi } from "../../../practice";
import {
  addRole, filledCount, mergeExtracted, multiRoleStaff, sampleHeader, sampleLabel, sampleValue, teamHeader,
  type FactItem, type SampleRow, type TeamSlot,
} from "./model";

interface Staff {
  id: number;
  name: string;
  title: string;
  certInfo: string;
}
interface TeamView {
  slots: TeamSlot[];
  staff: Staff[];
  saved: boolean;
  mentioned: string[];
}

function panel(key: string, label: React.ReactNode, children: React.ReactNode, open: boolean, testId: string) {
  return (
    <Collapse
      size="small"
      style={{ marginBottom: 8 }}
      defaultActiveKey={open ? [key] : []}
      data-testid={testId}
      items={[{ key, label, children }]}
    />
  );
}

export function TeamPanel({ projectId, disabled, openAtFirst = false }: { projectId: number; disabled: boolean; openAtFirst?: boolean }) {
  const { message } = App.useApp();
  const [view, setView] = useState<TeamView | null>(null);
  const [slots, setSlots] = useState<TeamSlot[]>([]);
  const [saved, setSaved] = useState<string | null>(null);
  const [newRole, setNewRole] = useState("");
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    setView(null);
    setSlots([]);
    setSaved(null);
    bidApi
      .teamGet(projectId)
      .then((v) => {
        if (!live) return;
        const t = v as TeamView;
        const s = t.slots.map((x) => ({ role: x.role, staffId: x.staffId ?? null }));
        setView(t);
        setSlots(s);
        setSaved(t.saved ? JSON.stringify(s) : null);
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [projectId]);

  const head = teamHeader(slots, saved);
  const multi = multiRoleStaff(slots);
  const staff = view?.staff ?? [];
  const save = async () => {
    setBusy(true);
    try {
      await bidApi.teamSave(projectId, slots);
      setSaved(JSON.stringify(slots));
      message.success("项目班子已保存，之后生成的正文都按这份写");
    } catch (e) {
      message.error(`保存失败：${refusalText(e)}`);
    } finally {
      setBusy(false);
    }
  };
  const add = () => {
    setSlots(addRole(slots, newRole));
    setNewRole("");
  };

  const label = (
    <Space size={4}>
      项目班子（拟派人员）
      <Tag color={head.green ? "green" : undefined} data-testid="team-head">{head.text}</Tag>
      {saved !== null && head.changed && <Tag color="orange">有改动</Tag>}
    </Space>
  );
  const body = (
    <div>
      <Typography.Paragraph type="secondary" style={{ fontSize: 12 }}>
        岗位按招标文件里提到的先列出来，人员按人员库里的岗位预选好了，请核对后保存。保存后全书按这份写；没指派的岗位，姓名和证书写待补，不会让 AI 编。
        {view && staff.length === 0 ? " 投标人的人员库是空的，请先到「企业信息库」录入人员。" : ""}
      </Typography.Paragraph>
      <Row gutter={[12, 8]}>
        {slots.map((s, i) => {
          const who = staff.find((p) => p.id === s.staffId);
          return (
            <Col span={12} key={`${s.role}-${i}`}>
              <Space size={4} wrap>
                <span>{s.role}</span>
                {view?.mentioned.includes(s.role) && <Tag color="blue">招标要求</Tag>}
                {s.staffId !== null && multi.has(s.staffId) && (
                  <Tooltip title="同一个人指派了多个岗位；评分常要求专职，请确认"><Tag color="orange">一人多岗</Tag></Tooltip>
                )}
                <Button size="small" type="text" icon={<DeleteOutlined />} aria-label={`删除岗位 ${s.role}`} disabled={disabled} onClick={() => setSlots(slots.filter((_, j) => j !== i))} />
              </Space>
              <Select
                size="small"
                style={{ width: "100%" }}
                showSearch
                allowClear
                optionFilterProp="label"
                disabled={disabled}
                placeholder="未指派（写待补）"
                value={s.staffId ?? undefined}
                onChange={(v) => setSlots(slots.map((x, j) => (j === i ? { ...x, staffId: v ?? null } : x)))}
                options={staff.map((p) => ({ value: p.id, label: p.title ? `${p.name}（${p.title}）` : p.name }))}
              />
              {who?.certInfo ? <Typography.Text type="secondary" style={{ fontSize: 12 }}>{`持证：${who.certInfo}`}</Typography.Text> : null}
            </Col>
          );
        })}
      </Row>
      <Space style={{ marginTop: 8 }}>
        <Input size="small" maxLength={20} placeholder="加一个岗位，如：机电负责人" value={newRole} disabled={disabled} onChange={(e) => setNewRole(e.target.value)} onPressEnter={add} />
        <Button size="small" icon={<PlusOutlined />} aria-label="加岗位" disabled={disabled} onClick={add} />
        <Button size="small" type="primary" loading={busy} disabled={disabled || (saved !== null && !head.changed)} onClick={save}>保存项目班子</Button>
      </Space>
    </div>
  );
  return panel("team", label, body, openAtFirst, "team-panel");
}

interface Skill {
  id: string;
  name: string;
  description: string;
  guide: string[];
  must: Array<{ name: string }>;
  pitfalls: string[];
  figures: Array<{ name: string }>;
  standards: string[];
  natures: string[];
}
interface SkillView {
  choice: string;
  effective: string | null;
  recommended: { id: string; reason: string } | null;
  skills: Skill[];
  nature: string;
  natureReason: string;
}

export function SkillPanel({ projectId, disabled }: { projectId: number; disabled: boolean }) {
  const { message } = App.useApp();
  const [view, setView] = useState<SkillView | null>(null);
  const [saving, setSaving] = useState(false);
  const load = useCallback(async () => {
    try {
      setView((await bidApi.skillGet(projectId)) as SkillView);
    } catch {
      setView(null);
    }
  }, [projectId]);
  useEffect(() => {
    setView(null);
    load();
  }, [load]);

  const skills = view?.skills ?? [];
  const eff = skills.find((s) => s.id === view?.effective) ?? null;
  const rec = skills.find((s) => s.id === view?.recommended?.id) ?? null;
  const change = async (v: string) => {
    setSaving(true);
    try {
      await bidApi.skillSave(projectId, v);
      await load();
      message.success(v === "none" ? "已关掉写作技能" : "写作技能已切换，之后生成的正文按它写");
    } catch (e) {
      message.error(`切换失败：${refusalText(e)}`);
    } finally {
      setSaving(false);
    }
  };
  const label = (
    <Space size={4}>
      写作技能
      <Tag color={eff ? "blue" : undefined}>{eff ? eff.name : "不用"}</Tag>
    </Space>
  );
  const list = (xs: string[]) => <ul style={{ margin: "4px 0", paddingLeft: 20 }}>{xs.map((x, i) => <li key={i}>{x}</li>)}</ul>;
  const body = view && (
    <div>
      <Select
        size="small"
        style={{ width: 360 }}
        value={view.choice}
        disabled={disabled || saving}
        onChange={change}
        options={[
          { value: "", label: rec ? `自动（推荐：${rec.name}）` : "自动（本项目没有匹配的技能，不用）" },
          { value: "none", label: "不用写作技能" },
          ...skills.map((s) => ({ value: s.id, label: s.name })),
        ]}
      />
      {view.nature && (
        <div style={{ marginTop: 6 }}>
          {`采购性质：${view.nature}（依据${view.natureReason}）`}
          {skills.some((s) => s.natures.includes(view.nature)) ? "" : "，目前没有这类标书的写作技能，自动时按通用写法生成"}
        </div>
      )}
      {view.choice === "" && view.recommended && <div>{`推荐理由：${view.recommended.reason}`}</div>}
      {eff ? (
        <div style={{ marginTop: 6 }}>
          <div>{eff.description}</div>
          <b>写法要点</b>
          {list(eff.guide)}
          <b>必写内容（交标前体检会查）</b>
          <div>{eff.must.map((m) => <Tag key={m.name}>{m.name}</Tag>)}</div>
          <b>常见失分点</b>
          {list(eff.pitfalls)}
          {eff.figures.length > 0 && (
            <>
              <b>配图（画好后插入对应小节并写上图名，交标前体检会查）</b>
              <div>{eff.figures.map((f) => <Tag key={f.name}>{f.name}</Tag>)}</div>
            </>
          )}
          {eff.standards.length > 0 && (
            <>
              <b>引用规范（AI 引用规范编号只能从这里选，防止编出不存在的编号）</b>
              {list(eff.standards)}
            </>
          )}
        </div>
      ) : (
        <div style={{ marginTop: 6 }}>{`不用写作技能时按通用写法生成。目前内置：${skills.map((s) => s.name).join("、")}。`}</div>
      )}
    </div>
  );
  return panel("skill", label, body, false, "skill-panel");
}

interface Facts {
  items: FactItem[];
  extra: string;
  confirmed: boolean;
}

export function FactsPanel({ projectId, disabled }: { projectId: number; disabled: boolean }) {
  const { message } = App.useApp();
  const [saved, setSaved] = useState<Facts | null>(null);
  const [cur, setCur] = useState<Facts | null>(null);
  const [busy, setBusy] = useState(false);
  const [extractErr, setExtractErr] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    setSaved(null);
    setCur(null);
    bidApi
      .factsGet(projectId)
      .then((f) => {
        if (!live) return;
        setSaved(f as Facts);
        setCur(f as Facts);
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [projectId]);
  const changed = useMemo(() => JSON.stringify(cur) !== JSON.stringify(saved), [cur, saved]);
  if (!cur) return panel("facts", "工程概况（建议生成前确认）", <Typography.Text type="secondary">—</Typography.Text>, false, "facts-panel");

  const count = filledCount(cur.items, cur.extra);
  const extract = async () => {
    setBusy(true);
    setExtractErr(null);
    try {
      const got = (await bidApi.factsExtract(projectId)) as Facts;
      const m = mergeExtracted(cur.items, got.items);
      setCur({ ...cur, items: m.items });
      if (m.filled > 0) message.info(`从招标文件补了 ${m.filled} 项，请逐项核对后点「确认工程概况」`);
      else message.info("招标文件里没找到更多可核对的概况，请手工补全");
    } catch (e) {
      setExtractErr(refusalText(e));
    } finally {
      setBusy(false);
    }
  };
  const confirm = async () => {
    setBusy(true);
    try {
      const f = (await bidApi.factsSave(projectId, cur)) as Facts;
      setSaved(f);
      setCur(f);
      message.success("工程概况已确认，之后生成的正文都按这份写");
    } catch (e) {
      message.error(`保存失败：${refusalText(e)}`);
    } finally {
      setBusy(false);
    }
  };
  const label = (
    <Space size={4}>
      工程概况（建议生成前确认）
      <Tag color={cur.confirmed && !changed ? "green" : undefined}>{`${cur.confirmed ? "已确认" : "未确认"} · ${count} 项`}</Tag>
      {changed && <Tag color="orange">未保存</Tag>}
    </Space>
  );
  const body = (
    <div>
      <Typography.Paragraph type="secondary" style={{ fontSize: 12 }}>
        施工方案要针对这些写：改造和新建、框架和钢结构的做法完全不同。确认后全书统一用这份；没填的项生成时写待补，不会让 AI 猜。
      </Typography.Paragraph>
      <Button size="small" loading={busy} disabled={disabled} onClick={extract}>从招标文件提取</Button>
      {extractErr && <Alert type="error" closable onClose={() => setExtractErr(null)} message="没能从招标文件提取" description={extractErr} style={{ marginTop: 6 }} />}
      <Row gutter={[12, 6]} style={{ marginTop: 8 }}>
        {cur.items.map((it, i) => (
          <Col span={12} key={it.key}>
            <Space size={4}>
              {it.label}
              <Tooltip title={it.quote ? `原文：「${it.quote}」` : undefined}>
                <Tag color={it.source === "用户填写" ? undefined : "blue"}>{it.source}</Tag>
              </Tooltip>
            </Space>
            <Input
              size="small"
              maxLength={300}
              placeholder={it.hint}
              value={it.value}
              disabled={disabled}
              onChange={(e) => setCur({ ...cur, items: cur.items.map((x, j) => (j === i ? { ...x, value: e.target.value, source: "用户填写", quote: "" } : x)) })}
            />
          </Col>
        ))}
      </Row>
      <div style={{ marginTop: 8 }}>其他概况（一行一条）</div>
      <Input.TextArea rows={2} maxLength={2000} placeholder="如：施工期间 B 栋一层商铺不停业" value={cur.extra} disabled={disabled} onChange={(e) => setCur({ ...cur, extra: e.target.value })} />
      <Button size="small" type="primary" style={{ marginTop: 8 }} loading={busy} disabled={disabled || (!changed && cur.confirmed)} onClick={confirm}>确认工程概况</Button>
    </div>
  );
  return panel("facts", label, body, false, "facts-panel");
}

interface Commitments {
  items: Array<{ key: string; label: string; hint: string; value: string }>;
  extra: string;
}

export function CommitPanel({ projectId, disabled }: { projectId: number; disabled: boolean }) {
  const { message } = App.useApp();
  const [saved, setSaved] = useState<Commitments | null>(null);
  const [cur, setCur] = useState<Commitments | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    let live = true;
    setSaved(null);
    setCur(null);
    bidApi
      .commitGet(projectId)
      .then((c) => {
        if (!live) return;
        setSaved(c as Commitments);
        setCur(c as Commitments);
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [projectId]);
  const changed = useMemo(() => JSON.stringify(cur) !== JSON.stringify(saved), [cur, saved]);
  if (!cur) return panel("commit", "商务承诺（建议生成前填好）", <Typography.Text type="secondary">—</Typography.Text>, false, "commit-panel");
  const n = filledCount(cur.items, cur.extra);
  const save = async () => {
    setBusy(true);
    try {
      const c = (await bidApi.commitSave(projectId, cur)) as Commitments;
      setSaved(c);
      setCur(c);
      message.success("商务承诺已保存，之后生成的正文会直接用");
    } catch (e) {
      message.error(`保存失败：${refusalText(e)}`);
    } finally {
      setBusy(false);
    }
  };
  const label = (
    <Space size={4}>
      商务承诺（建议生成前填好）
      <Tag color={n > 0 ? "green" : undefined}>{`已填 ${n} 项`}</Tag>
      {changed && <Tag color="orange">未保存</Tag>}
    </Space>
  );
  const body = (
    <div>
      <Typography.Paragraph type="secondary" style={{ fontSize: 12 }}>
        这些是企业的商务决策，AI 不会替你定。填了的生成时直接写进正文（不会劣于招标文件要求）；没填的仍留「请确认承诺档位」，之后可在「集中填写」里补。
      </Typography.Paragraph>
      <Row gutter={[12, 6]}>
        {cur.items.map((it, i) => (
          <Col span={12} key={it.key}>
            <div>{it.label}</div>
            <Input size="small" maxLength={200} placeholder={it.hint} value={it.value} disabled={disabled} onChange={(e) => setCur({ ...cur, items: cur.items.map((x, j) => (j === i ? { ...x, value: e.target.value } : x)) })} />
          </Col>
        ))}
      </Row>
      <div style={{ marginTop: 8 }}>其他承诺（一行一条）</div>
      <Input.TextArea rows={2} maxLength={2000} placeholder="如：竣工后一年内每季度回访一次" value={cur.extra} disabled={disabled} onChange={(e) => setCur({ ...cur, extra: e.target.value })} />
      <Button size="small" type="primary" style={{ marginTop: 8 }} loading={busy} disabled={disabled || !changed} onClick={save}>保存商务承诺</Button>
    </div>
  );
  return panel("commit", label, body, false, "commit-panel");
}

export function PracticePanel({ projectId, chapters, disabled }: { projectId: number; chapters: string[]; disabled: boolean }) {
  const { message } = App.useApp();
  const [rows, setRows] = useState<SampleRow[]>([]);
  const [cands, setCands] = useState<Record<string, SampleRow[]>>({});
  const chapterKey = JSON.stringify(chapters);
  const load = useCallback(async () => {
    try {
      setRows((await practiceApi.chapterSamples(projectId, JSON.parse(chapterKey) as string[])) as SampleRow[]);
    } catch {
      setRows([]);
    }
  }, [projectId, chapterKey]);
  useEffect(() => {
    if (chapters.length > 0) load();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [load]);
  useEffect(() => setCands({}), [projectId]);
  if (chapters.length === 0) return null;

  const head = sampleHeader(rows);
  const openList = async (category: string) => {
    if (cands[category]) return;
    try {
      const got = (await practiceApi.candidates(projectId, category)) as SampleRow[];
      setCands((c) => ({ ...c, [category]: got }));
    } catch {
      /* the row keeps its own section */
    }
  };
  const choose = async (category: string, v: number) => {
    try {
      await practiceApi.choose(projectId, category, v === -1 ? null : v);
      await load();
    } catch (e) {
      message.error(`保存失败：${refusalText(e)}`);
    }
  };
  const label = (
    <Space size={4}>
      写法样板（施工做法库）
      <Tag color={head.any ? "green" : undefined}>{head.text}</Tag>
    </Space>
  );
  const body = (
    <div>
      <Typography.Paragraph type="secondary" style={{ fontSize: 12 }}>
        每章自动取做法库里同类型的旧章当样板：本单位的照着做法写，通用参考的只学结构、不照抄。可以换成别的一章，或这一章不参考。
        {head.applicable > 0 && !head.any ? " 做法库还是空的：到「企业资产 · 施工做法库」导入以前的技术标。" : ""}
      </Typography.Paragraph>
      {rows.map((r, i) => {
        const own = r.mode === "manual" && r.sectionId !== null ? [{ value: r.sectionId, label: sampleLabel(r) }] : [];
        const list = cands[r.category];
        const options = [
          { value: -1, label: r.mode === "auto" && r.sectionId !== null ? `自动：${sampleLabel(r)}` : "自动（做法库里没有同类章节）" },
          { value: 0, label: "不参考" },
          ...(list ? list.filter((c) => c.sectionId !== null).map((c) => ({ value: c.sectionId as number, label: `${sampleLabel(c)}${c.sameKind ? "（同类工程）" : ""}` })) : own),
        ];
        return (
          <Row key={`${r.chapter}-${i}`} gutter={8} style={{ marginBottom: 4 }} align="middle">
            <Col span={8}>{r.chapter}</Col>
            <Col span={16}>
              {r.category === "other" ? (
                <Typography.Text type="secondary">不属于施工技术类，不参考</Typography.Text>
              ) : (
                <Select
                  size="small"
                  style={{ width: "100%" }}
                  disabled={disabled}
                  value={sampleValue(r)}
                  onOpenChange={(o) => o && openList(r.category)}
                  onChange={(v) => choose(r.category, v)}
                  options={options}
                />
              )}
            </Col>
          </Row>
        );
      })}
    </div>
  );
  return panel("practice", label, body, false, "practice-panel");
}
