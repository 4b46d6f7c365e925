--------------------------------------------------------------------------------
-- zri_capture_unit: one capture unit of the debug core.
--
-- In the unit's sampling clock (clk): the selected data group's trigger and
-- data bits form the sample; optional resynchronisation and input pipes
-- delay it; the trigger unit (zri_trig_unit) watches its trigger bits. Once
-- armed, the unit fills a circular capture memory with pretrigger samples,
-- waits for the trigger (its own, a forced one, or the cross trigger), then
-- takes the remaining samples of the capture and holds them.
--
-- In the link clock (link_clk): the unit takes its register writes
-- (zri_pkg: control, pretrigger, length, configuration words and apply),
-- and, once a capture is held, asks the link arbiter for the link and
-- streams a sample packet: header, the trigger time (with c_WITH_TIMESTAMP),
-- the samples from the oldest on, each split into 32-bit words, the lowest
-- first, and the number of lost triggers (with c_WITH_LOST_TRIGGER). The
-- unit is then idle until armed again.
--
-- Values handed between the two clocks are either pulses (zri_cdc_pulse) or
-- registers that do not change while the other side reads them (the
-- configuration between its load and the apply, the capture while held).
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

library work;
use work.zri_pkg.all;
use work.zri_cfg_pkg.all;
use work.zri_cfg_math_pkg.all;

entity zri_capture_unit is
   generic (
      g_UNIT : natural := 0
   );
   port (
      -- Sampling clock domain
      clk            : in  std_logic;
      trig           : in  t_trig_groups;
      data           : in  t_data_groups;
      user_event_en  : in  std_logic;
      user_event_in  : in  std_logic;
      event_out      : out std_logic;
      cross_trig_in  : in  std_logic;  -- already in this clock domain
      trigger_out    : out std_logic;  -- one-clock pulse per trigger
      -- Link clock domain
      link_clk       : in  std_logic;
      link_rst       : in  std_logic;
      reg_write      : in  std_logic;
      reg_addr       : in  std_logic_vector(7 downto 0);
      reg_value      : in  std_logic_vector(15 downto 0);
      rd_request     : out std_logic;
      rd_grant       : in  std_logic;
      rd_word        : out t_word;
      rd_valid       : out std_logic;
      rd_last        : out std_logic;
      rd_ready       : in  std_logic
   );
end entity zri_capture_unit;

architecture rtl of zri_capture_unit is
   constant T        : natural := trigger_width(g_UNIT);
   constant D        : natural := data_width(g_UNIT);
   constant S        : natural := sample_width(g_UNIT);
   constant W        : natural := words32(S);
   constant GS       : natural := group_select_bits(g_UNIT);
   constant AB       : natural := memory_depth_bits(g_UNIT);
   constant CB       : natural := cfg_bits(g_UNIT);
   constant DEPTH    : natural := 2**AB;
   constant PIPES    : natural := c_NR_OF_INPUT_PIPES(g_UNIT) + 2 * c_INPUT_RESYNC(g_UNIT) +
                                  c_INSERT_PIPE_FOR_HIGH_FREQ(g_UNIT);
   constant WITH_TS  : boolean := c_WITH_TIMESTAMP(g_UNIT) /= 0;
   constant WITH_LOST: boolean := c_WITH_LOST_TRIGGER(g_UNIT) /= 0;

   ---------------------------------------------------------------------------
   -- Link clock domain: registers
   signal cfg_load       : std_logic_vector(CB - 1 downto 0) := (others => '0');
   signal cfg_word_index : natural range 0 to CB / 16 := 0;
   signal pretrigger     : unsigned(15 downto 0) := (others => '0');
   signal length         : unsigned(15 downto 0) := (others => '0');
   signal arm_l, disarm_l, force_l, apply_l : std_logic := '0';

   -- Sampling clock domain
   signal arm, disarm, forced, apply : std_logic;
   signal cfg_active     : std_logic_vector(CB - 1 downto 0) := (others => '0');
   signal group_sel      : natural range 0 to c_MAX_DATA_SETS - 1 := 0;
   signal sample_in      : std_logic_vector(S - 1 downto 0);
   signal sample_piped   : std_logic_vector(S - 1 downto 0);
   signal sample_d       : std_logic_vector(S - 1 downto 0) := (others => '0');
   signal trigger        : std_logic;
   signal valid          : std_logic;
   signal cross_d        : std_logic := '0';
   signal trig_rst       : std_logic := '0';

   type t_capture is (s_idle, s_pre, s_wait, s_post, s_done);
   signal state          : t_capture := s_idle;
   signal wr_en          : std_logic;
   signal wr_addr        : unsigned(AB - 1 downto 0) := (others => '0');
   signal count          : unsigned(16 downto 0) := (others => '0');
   signal capture_len    : unsigned(16 downto 0) := (others => '0');
   signal capture_pre    : unsigned(16 downto 0) := (others => '0');
   signal trig_addr      : unsigned(AB - 1 downto 0) := (others => '0');
   signal time_now       : unsigned(31 downto 0) := (others => '0');
   signal time_trigger   : unsigned(31 downto 0) := (others => '0');
   signal lost           : unsigned(31 downto 0) := (others => '0');
   signal held           : std_logic := '0';
   signal read_done      : std_logic;
   signal fired          : std_logic;

   -- Link clock domain: readout
   signal held_l         : std_logic;
   signal served         : std_logic := '0';
   signal read_done_l    : std_logic := '0';
   type t_readout is (r_idle, r_header, r_time, r_addr, r_wait, r_words, r_lost, r_finish);
   signal rstate         : t_readout := r_idle;
   signal rd_addr        : unsigned(AB - 1 downto 0) := (others => '0');
   signal rd_data        : std_logic_vector(S - 1 downto 0);
   signal sample_reg     : std_logic_vector(32 * W - 1 downto 0) := (others => '0');
   signal word_index     : natural range 0 to W - 1 := 0;
   signal samples_left   : unsigned(16 downto 0) := (others => '0');
   signal word_out       : t_word := (others => '0');
   signal valid_out      : std_logic := '0';
   signal last_out       : std_logic := '0';

   function header(group_index : natural; samples : unsigned) return t_word is
      variable word : t_word;
   begin
      word(31 downto 28) := c_PKT_SAMPLES;
      word(27 downto 24) := std_logic_vector(to_unsigned(g_UNIT, 4));
      word(23 downto 20) := std_logic_vector(to_unsigned(group_index, 4));
      word(19 downto 16) := "0000";
      if WITH_LOST then
         word(17) := '1';
      end if;
      if WITH_TS then
         word(16) := '1';
      end if;
      word(15 downto 0)  := std_logic_vector(samples(15 downto 0));
      return word;
   end function;
begin

   ---------------------------------------------------------------------------
   -- Registers (link clock)
   p_registers : process (link_clk)
      variable address : natural;
   begin
      if rising_edge(link_clk) then
         arm_l    <= '0';
         disarm_l <= '0';
         force_l  <= '0';
         apply_l  <= '0';
         if link_rst = '1' then
            cfg_word_index <= 0;
            pretrigger     <= (others => '0');
            length         <= (others => '0');
         elsif reg_write = '1' then
            address := to_integer(unsigned(reg_addr));
            case address is
               when c_REG_CONTROL =>
                  arm_l    <= reg_value(0);
                  disarm_l <= reg_value(1);
                  force_l  <= reg_value(2);
               when c_REG_PRETRIGGER =>
                  pretrigger <= unsigned(reg_value);
               when c_REG_LENGTH =>
                  length <= unsigned(reg_value);
               when c_REG_CFG_WORD =>
                  if cfg_word_index < CB / 16 then
                     cfg_load(16 * cfg_word_index + 15 downto 16 * cfg_word_index) <= reg_value;
                     cfg_word_index <= cfg_word_index + 1;
                  end if;
               when c_REG_CFG_APPLY =>
                  apply_l        <= '1';
                  cfg_word_index <= 0;
               when others =>
                  null;
            end case;
         end if;
      end if;
   end process;

   u_arm    : entity work.zri_cdc_pulse port map (link_clk, arm_l, clk, arm);
   u_disarm : entity work.zri_cdc_pulse port map (link_clk, disarm_l, clk, disarm);
   u_force  : entity work.zri_cdc_pulse port map (link_clk, force_l, clk, forced);
   u_apply  : entity work.zri_cdc_pulse port map (link_clk, apply_l, clk, apply);

   ---------------------------------------------------------------------------
   -- Sample path (sampling clock)
   p_apply : process (clk)
   begin
      if rising_edge(clk) then
         -- The loaded configuration stands still from its last word to the
         -- apply, which arrives here clocks later.
         if apply = '1' then
            cfg_active <= cfg_load;
         end if;
      end if;
   end process;

   p_group : process (cfg_active)
      variable selected : natural;
   begin
      selected := 0;
      if GS > 0 then
         selected := to_integer(unsigned(field(cfg_active, 0, GS)));
      end if;
      if selected >= c_NR_OF_DATA_SETS(g_UNIT) or selected >= c_MAX_DATA_SETS then
         selected := 0;
      end if;
      group_sel <= selected;
   end process;

   g_with_data : if D > 0 generate
      sample_in <= data(group_sel)(D - 1 downto 0) & trig(group_sel)(T - 1 downto 0);
   end generate;
   g_without_data : if D = 0 generate
      sample_in <= trig(group_sel)(T - 1 downto 0);
   end generate;

   u_pipe : entity work.zri_pipe_std
      generic map (g_STAGES => PIPES, g_BITS => S)
      port map (clk => clk, d => sample_in, q => sample_piped);

   u_trigger : entity work.zri_trig_unit
      generic map (g_UNIT => g_UNIT)
      port map (
         clk       => clk,
         rst       => trig_rst,
         cfg       => cfg_active,
         trig_bits => sample_piped(T - 1 downto 0),
         event_en  => user_event_en,
         event_in  => user_event_in,
         trigger   => trigger,
         valid     => valid
      );

   -- The trigger unit's outputs belong to the sample of the clock before.
   p_align : process (clk)
   begin
      if rising_edge(clk) then
         sample_d <= sample_piped;
         cross_d  <= cross_trig_in;
      end if;
   end process;

   fired <= trigger or forced or cross_d;

   ---------------------------------------------------------------------------
   -- Capture (sampling clock)
   wr_en <= '1' when (state = s_pre or state = s_wait or state = s_post) and (valid = '1' or fired = '1')
            else '0';

   p_capture : process (clk)
      variable requested : unsigned(16 downto 0);
   begin
      if rising_edge(clk) then
         time_now <= time_now + 1;
         trig_rst <= '0';
         if wr_en = '1' then
            wr_addr <= wr_addr + 1;
         end if;
         if disarm = '1' then
            state <= s_idle;
            held  <= '0';
         else
            case state is
               when s_idle =>
                  if arm = '1' then
                     -- A length of 0, or one beyond the memory, takes the whole memory.
                     requested := resize(length, 17);
                     if requested = 0 or requested > DEPTH then
                        requested := to_unsigned(DEPTH, 17);
                     end if;
                     capture_len <= requested;
                     if resize(pretrigger, 17) >= requested then
                        capture_pre <= requested - 1;
                     else
                        capture_pre <= resize(pretrigger, 17);
                     end if;
                     wr_addr  <= (others => '0');
                     count    <= (others => '0');
                     time_now <= (others => '0');
                     lost     <= (others => '0');
                     trig_rst <= '1';
                     if pretrigger = 0 then
                        state <= s_wait;
                     else
                        state <= s_pre;
                     end if;
                  end if;
               when s_pre =>
                  if wr_en = '1' then
                     count <= count + 1;
                     if count + 1 >= capture_pre then
                        state <= s_wait;
                     end if;
                  end if;
               when s_wait =>
                  if fired = '1' then
                     trig_addr    <= wr_addr;
                     time_trigger <= time_now;
                     -- The trigger sample is the first after the pretrigger.
                     count        <= capture_pre + 1;
                     if capture_pre + 1 >= capture_len then
                        state <= s_done;
                        held  <= '1';
                     else
                        state <= s_post;
                     end if;
                  end if;
               when s_post =>
                  if fired = '1' and WITH_LOST then
                     lost <= lost + 1;
                  end if;
                  if wr_en = '1' then
                     count <= count + 1;
                     if count + 1 >= capture_len then
                        state <= s_done;
                        held  <= '1';
                     end if;
                  end if;
               when s_done =>
                  if fired = '1' and WITH_LOST then
                     lost <= lost + 1;
                  end if;
                  if read_done = '1' then
                     state <= s_idle;
                     held  <= '0';
                  end if;
            end case;
         end if;
      end if;
   end process;

   event_out   <= trigger;
   trigger_out <= fired when state = s_wait else '0';

   u_memory : entity work.zri_mem
      generic map (g_ADDR_BITS => AB, g_DATA_BITS => S)
      port map (
         wr_clk  => clk,
         wr_en   => wr_en,
         wr_addr => wr_addr,
         wr_data => sample_d,
         rd_clk  => link_clk,
         rd_addr => rd_addr,
         rd_data => rd_data
      );

   ---------------------------------------------------------------------------
   -- Readout (link clock)
   u_held : entity work.zri_cdc_level port map (link_clk, held, held_l);
   u_read_done : entity work.zri_cdc_pulse port map (link_clk, read_done_l, clk, read_done);

   p_readout : process (link_clk)
   begin
      if rising_edge(link_clk) then
         read_done_l <= '0';
         if held_l = '0' then
            served <= '0';
         end if;
         if link_rst = '1' then
            rstate    <= r_idle;
            valid_out <= '0';
            last_out  <= '0';
         else
            case rstate is
               when r_idle =>
                  if held_l = '1' and served = '0' and rd_grant = '1' then
                     -- The held capture does not change until read_done.
                     rd_addr      <= trig_addr - resize(capture_pre, AB);
                     samples_left <= capture_len;
                     word_out     <= header(group_sel, capture_len);
                     valid_out    <= '1';
                     rstate       <= r_header;
                  end if;
               when r_header =>
                  if rd_ready = '1' then
                     if WITH_TS then
                        word_out <= std_logic_vector(time_trigger);
                        rstate   <= r_time;
                     else
                        valid_out <= '0';
                        rstate    <= r_addr;
                     end if;
                  end if;
               when r_time =>
                  if rd_ready = '1' then
                     valid_out <= '0';
                     rstate    <= r_addr;
                  end if;
               when r_addr =>
                  rstate <= r_wait;
               when r_wait =>
                  sample_reg <= std_logic_vector(resize(unsigned(rd_data), 32 * W));
                  word_out   <= std_logic_vector(resize(unsigned(rd_data), 32));
                  word_index <= 0;
                  valid_out  <= '1';
                  if samples_left = 1 and W = 1 and not WITH_LOST then
                     last_out <= '1';
                  end if;
                  rstate     <= r_words;
               when r_words =>
                  if rd_ready = '1' then
                     if word_index = W - 1 then
                        samples_left <= samples_left - 1;
                        rd_addr      <= rd_addr + 1;
                        if samples_left = 1 then
                           if WITH_LOST then
                              word_out <= std_logic_vector(lost);
                              last_out <= '1';
                              rstate   <= r_lost;
                           else
                              valid_out <= '0';
                              last_out  <= '0';
                              rstate    <= r_finish;
                           end if;
                        else
                           valid_out <= '0';
                           rstate    <= r_addr;
                        end if;
                     else
                        word_index <= word_index + 1;
                        word_out   <= sample_reg(32 * (word_index + 1) + 31 downto 32 * (word_index + 1));
                        if word_index + 1 = W - 1 and samples_left = 1 and not WITH_LOST then
                           last_out <= '1';
                        end if;
                     end if;
                  end if;
               when r_lost =>
                  if rd_ready = '1' then
                     valid_out <= '0';
                     last_out  <= '0';
                     rstate    <= r_finish;
                  end if;
               when r_finish =>
                  read_done_l <= '1';
                  served      <= '1';
                  rstate      <= r_idle;
            end case;
         end if;
      end if;
   end process;

   rd_request <= '1' when held_l = '1' and served = '0' and rstate = r_idle else '0';
   rd_word    <= word_out;
   rd_valid   <= valid_out;
   rd_last    <= last_out;

end architecture rtl;
