// The three run-time parameters kept in the setting store.
import { App, Button, Card, Col, InputNumber, Row, Tag, Tooltip, Typography } from "antd";
import { useEffect, useState } from "react";
import { systemApi } from "../../api";
import { useGuardedCall } from "../../shared/useGuardedCall";
import { LOCAL_PARAMS, NOT_IN_EFFECT_NOTE } from "../../stores/localParams";
import { useMounted } from "../../useMounted";
import { paramShown } from "./localLogic";

export function ParamsSection() {
  const { message } = App.useApp();
  const mounted = useMounted();
  const load = useGuardedCall();
  const save = useGuardedCall();
  const [values, setValues] = useState<Record<string, number>>(() =>
    Object.fromEntries(LOCAL_PARAMS.map((p) => [p.key, p.def])),
  );

  useEffect(() => {
    (async () => {
      for (const p of LOCAL_PARAMS) {
        const raw = await load.run(() => systemApi.settingGet(p.key) as Promise<unknown>);
        if (!mounted.current) return;
        setValues((v) => ({ ...v, [p.key]: paramShown(p, raw) }));
      }
    })();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const doSave = async () => {
    const ok = await save.run(
      async () => {
        for (const p of LOCAL_PARAMS) await systemApi.settingSet(p.key, String(values[p.key]));
        return true;
      },
      { errorPrefix: "保存失败" },
    );
    if (ok) message.success("系统参数已保存");
  };

  return (
    <Card
      size="small"
      title="系统参数"
      data-doc="params-card"
      extra={
        <Button type="primary" size="small" loading={save.loading} onClick={doSave} data-doc="params-save">
          保存
        </Button>
      }
    >
      <Row gutter={[16, 16]}>
        {LOCAL_PARAMS.map((p) => (
          <Col key={p.key} xs={24} md={8}>
            <div style={{ marginBottom: 6 }}>
              {p.label}
              <Typography.Text type="secondary">（{p.unit}）</Typography.Text>
              {!p.inEffect && (
                <Tooltip title={NOT_IN_EFFECT_NOTE}>
                  <Tag color="gold" style={{ marginLeft: 6 }}>
                    暂未生效
                  </Tag>
                </Tooltip>
              )}
            </div>
            <InputNumber
              data-param={p.key}
              style={{ width: "100%" }}
              min={p.min}
              max={p.max}
              step={p.step}
              value={values[p.key]}
              onChange={(v) => setValues((old) => ({ ...old, [p.key]: typeof v === "number" ? v : p.def }))}
            />
            <Typography.Text type="secondary" style={{ fontSize: 12 }}>
              {p.inEffect ? p.hint : NOT_IN_EFFECT_NOTE}
            </Typography.Text>
          </Col>
        ))}
      </Row>
    </Card>
  );
}
