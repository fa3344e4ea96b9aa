import { Placeholder } from "../frame/Placeholder";

export default function Settings() {
  return <Placeholder title="系统设置" />;
}
