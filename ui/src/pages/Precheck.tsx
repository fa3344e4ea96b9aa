import { Placeholder } from "../frame/Placeholder";

export default function Precheck() {
  return <Placeholder title="交标前体检" />;
}
