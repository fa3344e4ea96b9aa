import { Placeholder } from "../frame/Placeholder";

export default function Dashboard() {
  return <Placeholder title="工作台" />;
}
