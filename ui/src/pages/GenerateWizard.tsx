import { Placeholder } from "../frame/Placeholder";

export default function GenerateWizard() {
  return <Placeholder title="标书生成向导" />;
}
